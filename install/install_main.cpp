// INSTALL: the Windows part when the platform runs Windows, the DOS part
// otherwise.
#include <cstdlib>

#include "install/dos/dos_installer.h"
#include "install/windows/windows_installer.h"
#include "platform/settings.h"
#include "platform/startup.h"
#include "platform/windows/text_windows.h"

int main() {
  platform::start_platform();
  platform::take_terminal_or_refuse();
  char command_line[] = "";
  int code = platform::windows_setting() ? WinMain(platform::program_instance(), nullptr, command_line, SW_SHOWNORMAL)
                                         : dos_installer_main();
  std::exit(code);
}

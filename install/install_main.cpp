// INSTALL: the Windows part when the platform runs Windows, the DOS part
// otherwise.
#include <cstdlib>

#include "install/dos/dos_installer.h"
#include "install/windows/windows_installer.h"
#include "platform/settings.h"
#include "platform/startup.h"
#include "platform/windows/text_windows.h"

namespace {

// The Windows version INSTALL asks for: an older Windows refuses to load
// it, before anything is shown.
constexpr platform::windows_version NEEDED_WINDOWS{3, 10};

bool windows_too_old() {
  auto version = platform::windows_setting();
  return version && (version->major < NEEDED_WINDOWS.major ||
                     (version->major == NEEDED_WINDOWS.major && version->minor < NEEDED_WINDOWS.minor));
}

}  // namespace

int main() {
  platform::start_platform();
  if (windows_too_old()) platform::refuse_start("INSTALL demande Windows 3.10 ou plus r\xC3\xA9" "cent.");
  platform::take_terminal_or_refuse();
  char command_line[] = "";
  int code = platform::windows_setting() ? WinMain(platform::program_instance(), nullptr, command_line, SW_SHOWNORMAL)
                                         : dos_installer_main();
  std::exit(code);
}

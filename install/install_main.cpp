// INSTALL: the Windows part when the platform runs Windows, the DOS part
// otherwise. Once the screen is given back, one line on stderr for each file
// of the last installation run that failed, and exit code 1 when it failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "install/dos/dos_installer.h"
#include "install/install_engine.h"
#include "install/installer_state.h"
#include "install/windows/windows_installer.h"
#include "platform/settings.h"
#include "platform/startup.h"
#include "platform/terminal.h"
#include "platform/windows/text_windows.h"

namespace {

// The Windows version INSTALL asks for: an older Windows refuses to load
// it, before anything is shown.
constexpr platform::windows_version NEEDED_WINDOWS{3, 10};

constexpr const char* USAGE =
    "Usage : INSTALL\n"
    "Installe le paquet ORMEK SYS QX3 du r\xC3\xA9pertoire courant dans un r\xC3\xA9pertoire cible\n"
    "(C:\\ORMEK par d\xC3\xA9" "faut), sur un \xC3\xA9" "cran en mode texte. Aucune option : le disque C:\n"
    "est ORMEK_DRIVE_C (par d\xC3\xA9" "faut $HOME), ORMEK_WINDOWS choisit la partie Windows.\n"
    "Voir man INSTALL.\n";

bool windows_too_old() {
  auto version = platform::windows_setting();
  return version && (version->major < NEEDED_WINDOWS.major ||
                     (version->major == NEEDED_WINDOWS.major && version->minor < NEEDED_WINDOWS.minor));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::fputs(USAGE, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  platform::start_platform();
  if (windows_too_old()) platform::refuse_start("INSTALL demande Windows 3.10 ou plus r\xC3\xA9" "cent.");
  platform::take_terminal_or_refuse();
  char command_line[] = "";
  int code = platform::windows_setting() ? WinMain(platform::program_instance(), nullptr, command_line, SW_SHOWNORMAL)
                                         : dos_installer_main();
  platform::release_terminal();
  print_install_problems();
  if (code == 0 && the_installer().last_install_failed) code = 1;
  std::exit(code);
}

// The entry point: Windows 4 and later get setup.exe, Windows 3.x the dialog.
#include "install/windows/windows_installer.h"

windows_installer_state windows_installer;

void reset_windows_installer() { windows_installer = windows_installer_state{}; }

namespace {

void init_application(HINSTANCE instance) { windows_installer.instance = instance; }

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show) {
  // The low byte is the major version: 3.10 reads as 0x0A03, which gives 3.
  if ((GetVersion() & 0xFF) >= 4) return static_cast<int>(WinExec("setup.exe", static_cast<UINT>(show)));
  if (!previous) init_application(instance);
  FARPROC procedure = MakeProcInstance(CHILDPROC, instance);
  DialogBox(instance, "BOITE", nullptr, procedure);
  // DialogBox returns only after the dialog has ended, so nothing calls through the procedure's
  // address any more when it is released here.
  FreeProcInstance(procedure);
  return 0;
}

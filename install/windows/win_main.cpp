// The entry point: Windows 4 and later get setup.exe, Windows 3.x the dialog.
#include "install/windows/windows_installer.h"

#include "install/installer_state.h"

namespace {

void init_application(HINSTANCE instance) { the_installer().windows.instance = instance; }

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

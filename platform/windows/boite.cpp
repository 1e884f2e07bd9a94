// The installer's dialog template BOITE.
#include "platform/windows/dialog_template.h"

namespace platform {
namespace {

// Keeps one dialog as constant data and hands out its address, which callers must not free. Button
// 101 stands first in the controls, so it starts with the focus and Enter presses it, although 102
// carries the default style, unless the procedure moves the focus in WM_INITDIALOG.
const dialog_template BOITE{
    "BOITE",
    "Installation du ORMEK SYS QX3",
    "MS Sans Serif",
    8,
    6, 15, 306, 108,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
        DS_SETFONT,
    {
        {101, control_class::BUTTON, "Fin du programme", 228, 72, 66, 21,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
        {102, control_class::BUTTON, "Lance l'installation", 16, 72, 80, 22,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {103, control_class::EDIT, "", 92, 20, 205, 16, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT},
        {-1, control_class::STATIC, "Repertoire d'installation:", 5, 24, 84, 17,
         WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT},
    },
};

}  // namespace

// The name must match exactly, case included; DialogBox turns the null for any other name into -1.
const dialog_template* find_dialog_template(std::string_view name) {
  return name == BOITE.name ? &BOITE : nullptr;
}

}  // namespace platform

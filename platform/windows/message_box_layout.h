// The layout of a message box as a dialog template: the box centred on the
// screen, an icon, the text broken into lines, and a row of buttons whose
// ids are the answers. Pure: it draws nothing and reads no key.
#pragma once

#include "platform/windows/dialog_template.h"
#include "platform/windows/windows_api.h"

namespace platform {

struct message_box_layout {
  dialog_template layout;
  int default_button;  // the id the focus starts on
};

message_box_layout lay_out_message_box(LPCSTR text, LPCSTR caption, UINT type);

}  // namespace platform

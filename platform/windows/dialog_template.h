// Dialog templates as data, the way a resource file holds them: positions
// and sizes in dialog units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/windows_api.h"

namespace platform {

enum class control_class { BUTTON, EDIT, STATIC };

// A button's text may mark its mnemonic with '&' ("&Oui"); a static of
// style SS_ICON names its icon ("HAND", "QUESTION", "EXCLAMATION",
// "ASTERISK").
struct dialog_control {
  int id;
  control_class kind;
  std::string text;
  int x, y, width, height;
  DWORD style;
};

struct dialog_template {
  const char* name;
  std::string caption;
  const char* font;
  int point_size;
  int x, y, width, height;
  DWORD style;
  std::vector<dialog_control> controls;  // template order, also the tab order
};

// The template of that name, or null.
const dialog_template* find_dialog_template(std::string_view name);

}  // namespace platform

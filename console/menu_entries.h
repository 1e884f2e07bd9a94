// The fixed table of the 22 menu entries.
#pragma once

#include <cstdint>

#include "console/function_menu.h"
#include "device/op_result.h"

// Which buffer kinds an entry is offered for (arrows and colours).
enum entry_availability { ALWAYS, NEEDS_MACH, NEEDS_EPROM, NEEDS_CONTENT };

// What Enter runs.
enum entry_action_kind {
  FILE_ACTION,     // the file operation alone
  DEVICE_ACTION,   // the device operation inside the module's bracket
  CONVERT_ACTION,  // the conversion, then the automatic EPROM entry is selected
  QUIT_ACTION,     // the loop ends
};

// A letter's selection is conditional on this kind; -1 for any kind.
constexpr std::int16_t ANY_KIND = -1;

struct menu_entry {
  std::int16_t column;
  std::int16_t row;
  const char* label;
  const char* footer;
  char hot_key;  // 0: none
  std::int16_t hot_key_kind;
  entry_availability available;
  entry_action_kind action;
  void (*file_operation)();
  op_result (*device_operation)();
  bool refresh_after;  // the operation can change buffer_kind
};

// Entry n is menu_entries[n - 1].
extern const menu_entry menu_entries[MENU_SIZE];

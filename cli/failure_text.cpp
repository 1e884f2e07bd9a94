/*
 * Builds the one line that describes a communication error from the state the operations left
 * behind. Both public functions join the command's name, the place and the cause through one
 * helper. A wrong reply is told with the first recorded fault and the place saved beside it, while
 * silence is told with the place last reached. Received bytes are rendered so that control
 * characters cannot break up the line.
 */
#include "cli/failure_text.h"

#include <cctype>
#include <cstdio>

#include "cli/step_names.h"
#include "link/link.h"

namespace {

std::string hex_byte(unsigned value) {
  // The mask keeps the low byte, so the text is four characters long.
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

// A received byte as a character when it prints, else in hexadecimal.
std::string byte_shown(unsigned value) {
  if (value >= 0x20 && value < 0x7F) return std::string("'") + static_cast<char>(value) + "'";
  return hex_byte(value);
}

// Both bytes of an acknowledgement, high one first, as one text.
std::string pair_shown(unsigned value) {
  std::string text = "\"";
  for (unsigned byte : {value >> 8 & 0xFF, value & 0xFF}) {
    // Quotes and backslashes are escaped too, so the closing quote stays unmistakable: 0x4F0D is
    // shown as "O\x0D".
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text + "\"";
}

// A kind outside the four cases gets the general text after the switch.
std::string fault_shown(const link_fault& fault) {
  switch (fault.kind) {
    case FAULT_SUM: return "checksum " + hex_byte(fault.expected) + " expected, " + hex_byte(fault.received) + " received";
    case FAULT_ACKNOWLEDGEMENT:
      return "acknowledgement " + pair_shown(fault.expected) + " expected, " + pair_shown(fault.received) + " received";
    case FAULT_VERDICT: return "test result 'G' or 'B' expected, " + byte_shown(fault.received) + " received";
    case FAULT_EPROM_TYPE: return "EPROM type '3', '4' or '5' expected, " + byte_shown(fault.received) + " received";
  }
  return "a wrong reply";
}

// "programming the destination EPROM, block 37 (0x2500): ", or for a sum
// that covers the whole stream "reading the MACH, after 4392 bytes: ";
// nothing before the first step.
std::string place_shown(const transfer_place& place, bool whole_stream) {
  if (!place.step) return "";
  const step_name& name = name_of(*place.step);
  std::string text = name.title;
  // The title now stands inside a sentence. The cast is needed because tolower does not accept
  // negative char values.
  text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  // Until a transfer has reported its size there is no position to show, and a zero unit would
  // divide by zero. With units of 256, done = 9472 gives block 37 (0x2500).
  if (place.total > 0 && place.unit > 0) {
    char where[64];
    if (whole_stream && !name.sum_per_block)
      std::snprintf(where, sizeof where, ", after %d bytes", static_cast<int>(place.total));
    else if (name.mach)
      std::snprintf(where, sizeof where, ", row %d", static_cast<int>(place.done / place.unit));
    else
      std::snprintf(where, sizeof where, ", block %d (0x%04X)", static_cast<int>(place.done / place.unit),
                    static_cast<unsigned>(place.done));
    text += where;
  }
  return text + ": ";
}

std::string failure(const qx3_state& qx3, const std::string& place, const std::string& what) {
  return "communication error: " + qx3.args.name + ": " + place + what;
}

}  // namespace

std::string wrong_reply_text(const qx3_state& qx3) {
  if (!qx3.fault) return failure(qx3, place_shown(qx3.place, false), "a reply of the module was wrong");
  const bool sum = qx3.fault->kind == FAULT_SUM;
  // fault_place is used because qx3.place may have moved on since the fault. Only a sum can cover
  // the whole stream.
  return failure(qx3, place_shown(qx3.fault_place, sum), fault_shown(*qx3.fault));
}

std::string silence_text(const qx3_state& qx3) {
  return failure(qx3, place_shown(qx3.place, false),
                 "no reply from the module within " + std::to_string(LINK_TIMEOUT_MS / 1000) + " s");
}

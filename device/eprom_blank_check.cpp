// The module's blank test of the destination EPROM.
#include "device/eprom_ops.h"
#include "device/eprom_size.h"
#include "device/transfer_checks.h"
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"

namespace {

// An erased EPROM cell reads as all ones.
constexpr std::uint8_t BLANK_VALUE = 0xFF;

}  // namespace

op_result blank_check_eprom() {
  cmd_m0();
  // This title names no device, so it can be shown before the module has told its EPROM type.
  report_title(STEP_BLANK_EPROM, "PROGRESSION DU TEST DE VIRGINITE DE L'EPROM DESTINATION");
  const eprom_size* size = ask_eprom_size();
  if (!size) return OP_BAD_REPLY;
  link_command("Yb");
  link_send_word(size->bytes);
  // The value to compare with follows the size; the module then tests the whole device itself and
  // only its verdict comes back.
  link_exchange(BLANK_VALUE);
  return receive_verdict("REUSSITE TEST VIRGINITE EPROM DESTINATION", REASON_NOT_BLANK,
                         "ECHEC TEST VIRGINITE EPROM DESTINATION");
}

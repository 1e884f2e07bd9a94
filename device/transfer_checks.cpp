/*
 * Reads the bytes with which the module closes a transfer or one of its own tests. The functions
 * all take from the same link in arrival order, so the sum byte has to be read before the
 * acknowledgement, and a bad verdict's trailing bytes before the next command's reply.
 */
#include "device/transfer_checks.h"

#include "link/link.h"
#include "link/op_sink.h"

namespace {

constexpr std::uint8_t VERDICT_GOOD = 'G';
constexpr std::uint8_t VERDICT_BAD = 'B';
constexpr int VERDICT_BAD_TRAILER = 5;

}  // namespace

bool sum_byte_agrees(std::uint16_t sum) {
  const std::uint8_t module_sum = link_receive();
  // A running sum of 0x1234 is compared as 0x34.
  const bool agrees = (sum & 0xFF) == module_sum;
  if (!agrees) report_fault({FAULT_SUM, static_cast<std::uint16_t>(sum & 0xFF), module_sum});
  return agrees;
}

bool module_sum_agrees(std::uint16_t sum) {
  const bool agrees = sum_byte_agrees(sum);
  link_expect_ok();
  return agrees;
}

void drop_acknowledgement() {
  link_receive();
  link_receive();
}

op_result receive_verdict(const char* success, op_reason why_failed, const char* failure) {
  const std::uint8_t r = link_receive();
  if (r == VERDICT_GOOD) {
    report_status(REASON_SUCCESS, success);
    return OP_DONE;
  }
  if (r == VERDICT_BAD) {
    for (int i = 0; i < VERDICT_BAD_TRAILER; ++i) link_receive();
    report_status(why_failed, failure);
    return OP_DEVICE_FAILED;
  }
  report_fault({FAULT_VERDICT, 0, r});
  comm_error();
  return OP_BAD_REPLY;
}

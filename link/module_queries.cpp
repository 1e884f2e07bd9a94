// The version and EPROM-type queries and the one-word commands of the
// device operations.
#include "link/link.h"
#include "link/module.h"
#include "link/op_sink.h"

double query_version() {
  link_command("V");
  std::uint8_t low = link_receive();
  std::uint8_t high = link_receive();
  the_program().module_version_code = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
  link_expect_ok();
  return the_program().module_version_code / 256.0;
}

std::int16_t query_eprom_type() {
  link_command_byte('I');
  const std::uint8_t reply = link_receive();
  switch (reply) {
    case '3': the_program().eprom_type = 1; break;
    case '4': the_program().eprom_type = 2; break;
    case '5': the_program().eprom_type = 3; break;
    default:
      // No acknowledgement follows an unknown reply; the next command's
      // flush drops whatever the module sent after it.
      report_fault({FAULT_EPROM_TYPE, 0, reply});
      the_program().eprom_type = 0;
      return 0;
  }
  link_expect_ok();
  return the_program().eprom_type;
}

void cmd_zi() {
  link_command("Zi");
  link_expect_ok();
}

void cmd_z0() {
  link_command("Z0");
  link_expect_ok();
}

void cmd_m0() {
  link_command("M0");
  link_expect_ok();
}

// The exchanges that bracket every device operation. Modules from version
// 3.00 on take the text commands; older ones (and negative version codes)
// take 'J' and a byte value.
#include "link/link.h"
#include "link/module.h"
#include "platform/clock.h"

namespace {
constexpr std::int32_t TEXT_COMMANDS_VERSION = 768;
constexpr std::uint32_t ACTIVATION_PAUSE_MS = 500;

// The older modules' form: 'J' and the byte value, each echoed, then "OK".
void byte_command_j(std::uint8_t value) {
  link_command_byte('J');
  link_command_byte(value);
  link_expect_ok();
}

}  // namespace

void module_activate() {
  if (the_program().module_version_code < TEXT_COMMANDS_VERSION) {
    byte_command_j(2);
    return;
  }
  link_command("J1");
  link_expect_ok();
  platform::pause_ms(ACTIVATION_PAUSE_MS);
  link_command("J2");
  link_expect_ok();
  platform::pause_ms(ACTIVATION_PAUSE_MS);
}

void module_deactivate() {
  if (the_program().module_version_code < TEXT_COMMANDS_VERSION) {
    byte_command_j(0);
    return;
  }
  link_command("J0");
  link_expect_ok();
}

// The exchanges that bracket every device operation. Modules from version
// 3.00 on take the text commands; older ones (and negative version codes)
// take 'J' and a byte value.
#include "link/link.h"
#include "link/module.h"
#include "platform/clock.h"

namespace {
constexpr std::int32_t TEXT_COMMANDS_VERSION = 768;
constexpr std::uint32_t ACTIVATION_PAUSE_MS = 500;
}  // namespace

void module_activate() {
  if (module_version_code < TEXT_COMMANDS_VERSION) {
    link_command_byte('J');
    link_command_byte(2);
    link_expect_ok();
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
  if (module_version_code < TEXT_COMMANDS_VERSION) {
    link_command_byte('J');
    link_command_byte(0);
    link_expect_ok();
    return;
  }
  link_command("J0");
  link_expect_ok();
}

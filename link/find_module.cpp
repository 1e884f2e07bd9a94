// Looking for the module on COM1, then COM2: each port gets "Hr" twice and
// one second to answer with the identification text.
#include "link/link.h"
#include "link/module.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "serial/serial.h"

namespace {

constexpr char IDENT_TEXT[] = "ORMEK SYS";
constexpr std::uint32_t HR_PAUSE_MS = 1000;

// Opens the port as link_port and waits for the identification text, found
// as an ordered subsequence of what arrives (echoes and stray bytes between
// its characters are passed over).
bool module_answers(std::int16_t port_number) {
  hold_link_port(new serial(port_number, 9600, 0, 8, 1));
  the_program().link_port->put_text("Hr");
  platform::pause_ms(HR_PAUSE_MS);
  the_program().link_port->flush();
  the_program().link_port->put_text("Hr");
  const char* expected = IDENT_TEXT;
  std::uint32_t t0 = platform::millis();
  while (platform::millis() - t0 < IDENT_WINDOW_MS) {
    std::int16_t byte = -1;
    the_program().link_port->get_byte(byte);
    if (byte == -1) {
      platform::idle_until(t0 + IDENT_WINDOW_MS);
      continue;
    }
    if (byte == static_cast<unsigned char>(*expected) && *++expected == '\0') return true;
  }
  the_program().link_port.reset();
  return false;
}

}  // namespace

std::int16_t find_module() {
  platform::print("Recherche port COM : \n\r");
  platform::print("COM1: en cours ");
  if (module_answers(1)) {
    platform::print("Trouv\xE9 ");
    return 1;
  }
  platform::print("\rCOM2: en cours ");
  if (module_answers(2)) {
    platform::print("Trouv\xE9 ");
    return 2;
  }
  return 0;
}

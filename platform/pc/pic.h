// The 8259 interrupt controller as the serial driver uses it: the mask at
// port 0x21, end of interrupt at port 0x20, fully nested priorities.
#pragma once

#include <cstdint>

namespace platform {

class pic {
 public:
  static constexpr std::uint16_t COMMAND_PORT = 0x20;
  static constexpr std::uint16_t MASK_PORT = 0x21;

  std::uint8_t read(std::uint16_t port) const;
  void write(std::uint16_t port, std::uint8_t value);

  // True when the line is unmasked and neither it nor a line of higher
  // priority (a lower number) is in service.
  bool accepts(int irq) const;
  void begin_service(int irq) { in_service_ |= 1u << irq; }

  void power_on();

 private:
  // As DOS leaves it: timer, keyboard, cascade and floppy unmasked.
  static constexpr std::uint8_t POWER_ON_MASK = 0xB8;

  std::uint8_t mask_ = POWER_ON_MASK;
  std::uint8_t in_service_ = 0;
};

}  // namespace platform

// The interrupt controller's two ports.
#include "platform/pc/pic.h"

namespace platform {

// The command port reads as the in-service register.
std::uint8_t pic::read(std::uint16_t port) const { return port == MASK_PORT ? mask_ : in_service_; }

void pic::write(std::uint16_t port, std::uint8_t value) {
  if (port == MASK_PORT) {
    mask_ = value;
    return;
  }
  if (value == 0x20) {
    // Non-specific end of interrupt: the highest-priority line in service.
    in_service_ &= static_cast<std::uint8_t>(in_service_ - 1);
  } else if ((value & 0xF8) == 0x60) {
    in_service_ &= static_cast<std::uint8_t>(~(1u << (value & 0x07)));
  }
}

bool pic::accepts(int irq) const {
  unsigned line = 1u << irq;
  return !(mask_ & line) && !(in_service_ & ((line << 1) - 1));
}

void pic::power_on() {
  mask_ = POWER_ON_MASK;
  in_service_ = 0;
}

}  // namespace platform

// Gives a pseudo-terminal the modem lines and serial settings of a USB
// serial adapter. While a device is attached, the ioctl calls on it that
// a pseudo-terminal refuses (modem status, DTR and RTS, the serial flags)
// are answered here; every other call goes to the kernel.
#pragma once

#include <sys/types.h>

namespace fake_adapter {

struct device {
  dev_t rdev = 0;      // the device number of the pseudo-terminal's slave
  int modem = 0;       // TIOCM_* bits: CTS from the far end, DTR and RTS set by the line
  int modem_reads = 0;  // TIOCMGET calls, each a round trip on a real adapter
  int serial_flags = 0;  // the flags TIOCGSERIAL reports and TIOCSSERIAL sets
};

// The device whose calls are answered here; nullptr detaches it.
void attach(device* d);

}  // namespace fake_adapter

// The ioctl of this test program: calls on the attached device's modem
// lines and serial settings are answered from its fields, the rest are
// passed to the kernel unchanged.
#include "fake_adapter.h"

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

namespace fake_adapter {
namespace {

device* attached = nullptr;

bool is_attached(int fd) {
  struct stat info;
  return attached && fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == attached->rdev;
}

// Answers the call when it is one the attached device fakes.
bool answer(unsigned long request, void* arg) {
  device& d = *attached;
  switch (request) {
    case TIOCMGET:
      ++d.modem_reads;
      *static_cast<int*>(arg) = d.modem;
      return true;
    case TIOCMBIS:
      d.modem |= *static_cast<int*>(arg);
      return true;
    case TIOCMBIC:
      d.modem &= ~*static_cast<int*>(arg);
      return true;
    case TIOCMSET:
      d.modem = *static_cast<int*>(arg);
      return true;
    case TIOCGSERIAL: {
      serial_struct info;
      std::memset(&info, 0, sizeof info);
      info.flags = d.serial_flags;
      std::memcpy(arg, &info, sizeof info);
      return true;
    }
    case TIOCSSERIAL:
      d.serial_flags = static_cast<const serial_struct*>(arg)->flags;
      return true;
    default:
      return false;
  }
}

}  // namespace

void attach(device* d) { attached = d; }

}  // namespace fake_adapter

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (fake_adapter::is_attached(fd) && fake_adapter::answer(request, arg)) return 0;
  return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
}

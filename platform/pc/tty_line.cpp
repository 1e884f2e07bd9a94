// A serial line on a host tty. The fd is watched by the machine, so bytes
// are read when poll() reports them and wait in the receive queue, paced at
// the line rate, until the UART takes them. A device that goes away (unplugged adapter, closed pseudo-terminal
// master) leaves a silent line behind: nothing comes, sends are dropped.
#include "platform/pc/tty_line.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <linux/major.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/byte_path.h"
#include "platform/clock.h"
#include "platform/descriptor_limit.h"
#include "platform/machine.h"
#include "platform/pc/receive_queue.h"
#include "platform/virtual_clock.h"

namespace platform {
namespace {

struct rate {
  std::uint32_t baud;
  speed_t speed;
};
constexpr std::array<rate, 18> RATES = {{{50, B50},
                                         {75, B75},
                                         {110, B110},
                                         {134, B134},
                                         {150, B150},
                                         {200, B200},
                                         {300, B300},
                                         {600, B600},
                                         {1200, B1200},
                                         {1800, B1800},
                                         {2400, B2400},
                                         {4800, B4800},
                                         {9600, B9600},
                                         {19200, B19200},
                                         {38400, B38400},
                                         {57600, B57600},
                                         {115200, B115200},
                                         {230400, B230400}}};

// A byte takes about a millisecond at 9600 bit/s: CTS coming on is seen
// within a byte time.
constexpr micros CTS_RECHECK_US = 1000;

// A full output queue drains at the line's rate; waiting longer than this
// for room means the device is stuck, and the byte is dropped.
constexpr int SEND_WAIT_MS = 1000;

// At most this much is read per readable report, so that a peer writing
// without end cannot hold one service; the rest waits for the next one.
constexpr std::size_t READ_LIMIT = 64 * 1024;

// The devices held now, as descriptor + 1 (0: a free slot). The machine's
// state outlives the program, so no line is destroyed at exit: the devices
// are given back at exit and on every way out by signal, for a
// pseudo-terminal whose other side stays open (qx3sim) would stay exclusive
// after the program ends, and refuse the next program. Plain slots, since
// signal handlers read them.
constexpr std::size_t HELD_SLOTS = 64;
volatile sig_atomic_t held_slots[HELD_SLOTS] = {};

void hold_device(int fd) {
  static bool handler_installed = false;
  if (!handler_installed) handler_installed = std::atexit(give_back_held_devices) == 0;
  for (volatile sig_atomic_t& slot : held_slots) {
    if (slot != 0) continue;
    slot = fd + 1;
    return;
  }
}

void release_device(int fd) {
  for (volatile sig_atomic_t& slot : held_slots)
    if (slot == fd + 1) slot = 0;
}

class tty_line final : public serial_line, public host_source {
 public:
  explicit tty_line(int fd) : fd_(fd) {
    int status = 0;
    modem_lines_ = ioctl(fd_, TIOCMGET, &status) == 0;
    add_host_source(this);
  }
  ~tty_line() override { vanish(); }
  tty_line(const tty_line&) = delete;
  tty_line& operator=(const tty_line&) = delete;

  BYTE_PATH void send(std::uint8_t byte) override {
    // What comes next may answer this byte: it is read as soon as it comes.
    received_since_send_ = 0;
    received_.defer_wakes_until(0);
    for (int waited = 0; fd_ >= 0;) {
      ssize_t n = write(fd_, &byte, 1);
      if (n == 1) return;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN && waited < SEND_WAIT_MS) {
        pollfd room{fd_, POLLOUT, 0};
        poll(&room, 1, 10);
        forget_clock_reading();
        waited += 10;
        continue;
      }
      if (n < 0 && errno == EAGAIN) return;
      vanish();
    }
  }

  void set_format(std::uint32_t baud, std::uint8_t line_control) override {
    received_.set_baud(baud);
    termios tio{};
    if (fd_ < 0 || tcgetattr(fd_, &tio) != 0) return;
    static constexpr std::array<tcflag_t, 4> SIZES = {CS5, CS6, CS7, CS8};
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    tio.c_cflag |= SIZES[line_control & 0x03];
    if (line_control & 0x04) tio.c_cflag |= CSTOPB;
    if (line_control & 0x08) {
      tio.c_cflag |= PARENB;
      if (!(line_control & 0x10)) tio.c_cflag |= PARODD;
      if (line_control & 0x20) tio.c_cflag |= CMSPAR;
    }
    // A rate the host has no constant for keeps the current speed.
    for (const rate& r : RATES) {
      if (r.baud != baud) continue;
      cfsetispeed(&tio, r.speed);
      cfsetospeed(&tio, r.speed);
    }
    tcsetattr(fd_, TCSANOW, &tio);
  }

  void set_modem_lines(bool dtr, bool rts) override {
    if (fd_ < 0 || !modem_lines_) return;
    int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int off = (TIOCM_DTR | TIOCM_RTS) & ~on;
    if (on) ioctl(fd_, TIOCMBIS, &on);
    if (off) ioctl(fd_, TIOCMBIC, &off);
  }

  BYTE_PATH bool cts() const override {
    if (fd_ < 0) return false;
    // A device without modem lines (a pseudo-terminal) is always ready.
    if (!modem_lines_) return true;
    // Asking a USB adapter for its modem lines is a round trip on the bus
    // of up to a millisecond, and the driver polls CTS 65535 times before
    // it gives a byte up: an off reading stands until the next recheck.
    micros now = now_us();
    if (cts_off_since_ && now - *cts_off_since_ < CTS_RECHECK_US) return false;
    int status = 0;
    bool on = ioctl(fd_, TIOCMGET, &status) == 0 && (status & TIOCM_CTS);
    cts_off_since_.reset();
    if (!on) cts_off_since_ = now;
    return on;
  }

  BYTE_PATH std::optional<line_byte> receive() override {
    // Asked at every service: an empty queue needs no clock.
    if (received_.size() == 0) return std::nullopt;
    return received_.take(now_us());
  }

  BYTE_PATH bool answers_at_once() const override { return false; }
  int fd() const override { return fd_; }
  bool is_real_time_peer() const override { return true; }

  // A stream is what comes after the answer to the last byte sent (its
  // echo): nothing the program sends depends on its bytes one by one, so
  // the line is read once per nap while the stream flows.
  BYTE_PATH micros nap_end(micros /*now*/) const override {
    if (received_since_send_ < STREAM_BYTES || !flowing_) return 0;
    return nap_end_;
  }

  void nap_started() override { napped_ = true; }

  BYTE_PATH source_read on_readable() override {
    // The bytes of one report reached the host together: one burst. Read
    // after a nap, they came one after another since the last look.
    const bool late = napped_;
    napped_ = false;
    const micros since = last_look_;
    const micros burst_time = now_us();
    last_look_ = burst_time;
    flowing_ = false;
    const source_read result = read_available(late, since, burst_time);
    // Only a stream naps. In one, a byte stamped a little ahead of the clock
    // is handed over at the end of the next nap, with the bytes that come
    // meanwhile.
    if (received_since_send_ >= STREAM_BYTES) {
      nap_end_ = received_.nap_end(burst_time);
      received_.defer_wakes_until(nap_end_);
    }
    return result;
  }

 private:
  BYTE_PATH source_read read_available(bool late, micros since, micros burst_time) {
    for (std::size_t total = 0; fd_ >= 0;) {
      if (total >= READ_LIMIT) return source_read::MORE_LEFT;
      ssize_t n = read(fd_, chunk_.data(), chunk_.size());
      if (n > 0) {
        const std::span<const std::uint8_t> got(chunk_.data(), static_cast<std::size_t>(n));
        if (late)
          received_.add_late_burst(got, since);
        else
          received_.add_burst(got, burst_time);
        flowing_ = true;
        received_since_send_ = std::min(received_since_send_ + static_cast<std::size_t>(n), STREAM_BYTES);
        total += static_cast<std::size_t>(n);
        // A short read took all the tty had. Asking again would make the
        // kernel wait for the tty's pending input work: a sleep per byte.
        if (static_cast<std::size_t>(n) < chunk_.size()) return source_read::DRAINED;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return source_read::DRAINED;
      // End of file or an error: the device has gone.
      vanish();
    }
    return source_read::DRAINED;
  }

  void vanish() {
    if (fd_ < 0) return;
    remove_host_source(this);
    // A pseudo-terminal whose other side stays open keeps the exclusive
    // mode after our close; give the device back as it was found. It stays
    // held until then, so that a signal meanwhile gives it back too.
    ioctl(fd_, TIOCNXCL);
    release_device(fd_);
    close(fd_);
    fd_ = -1;
  }

  int fd_;
  bool modem_lines_ = false;
  // When CTS last read off; unset while it reads on.
  mutable std::optional<micros> cts_off_since_;
  receive_queue received_;
  // Bytes received since the last one sent, counted up to STREAM_BYTES.
  std::size_t received_since_send_ = 0;
  // The last read found bytes; when it was.
  bool flowing_ = false;
  micros last_look_ = 0;
  // When the nap after the last look ends, while a stream flows.
  micros nap_end_ = 0;
  bool napped_ = false;
  // What one read takes from the tty, before the queue stamps it; a
  // member rather than 4 KiB on the stack of every read.
  std::array<std::uint8_t, 4096> chunk_;
};

// Asks the driver to hand over each byte at once (USB adapters otherwise
// hold received bytes up to 16 ms). Drivers without the setting refuse it.
void ask_low_latency(int fd) {
  serial_struct info{};
  if (ioctl(fd, TIOCGSERIAL, &info) != 0) return;
  info.flags |= ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &info);
}

}  // namespace

bool is_own_terminal(int fd) {
  struct stat line;
  if (fstat(fd, &line) != 0 || !S_ISCHR(line.st_mode)) return false;
  // /dev/tty is always the opener's controlling terminal.
  if (line.st_rdev == makedev(TTYAUX_MAJOR, 0)) return true;
  // A terminal that controls this program's session is its own, whatever
  // name reached it.
  pid_t session = 0;
  if (ioctl(fd, TIOCGSID, &session) == 0 && session == getsid(0)) return true;
  for (int own : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat terminal;
    if (isatty(own) && fstat(own, &terminal) == 0 && terminal.st_rdev == line.st_rdev) return true;
  }
  return false;
}

void give_back_held_devices() {
  for (volatile sig_atomic_t& slot : held_slots)
    if (slot != 0) ioctl(slot - 1, TIOCNXCL);
}

tty_refusal refusal_of_open_error(int error) {
  if (is_descriptor_limit(error)) return tty_refusal::TOO_MANY_OPEN;
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return tty_refusal::NO_SUCH_DEVICE;
    case EACCES:
    case EPERM:
    case EROFS:
      return tty_refusal::PERMISSION_DENIED;
    case EBUSY:
      return tty_refusal::IN_USE;
    default:
      return tty_refusal::UNUSABLE;
  }
}

const char* tty_refusal_text(tty_refusal why) {
  switch (why) {
    case tty_refusal::NONE: return "ouvert";
    case tty_refusal::NO_SUCH_DEVICE: return "p\xC3\xA9riph\xC3\xA9rique inexistant";
    case tty_refusal::PERMISSION_DENIED:
      return "acc\xC3\xA8s refus\xC3\xA9 (rejoindre le groupe dialout : sudo usermod -aG dialout $USER, "
             "puis ouvrir une nouvelle session)";
    case tty_refusal::IN_USE: return "occup\xC3\xA9 par un autre programme (ouverture exclusive refus\xC3\xA9" "e)";
    case tty_refusal::NOT_A_TERMINAL: return "pas un terminal";
    case tty_refusal::OWN_TERMINAL: return "c'est le terminal du programme lui-m\xC3\xAAme";
    case tty_refusal::UNUSABLE: return "terminal inutilisable (r\xC3\xA9glages refus\xC3\xA9s)";
    case tty_refusal::TOO_MANY_OPEN: return DESCRIPTOR_LIMIT_TEXT;
  }
  return "";
}

// The port number plays no part in how the tty is driven.
std::unique_ptr<serial_line> open_tty_line(const std::string& path, int /*com*/, tty_refusal& why) {
  why = tty_refusal::NONE;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    why = refusal_of_open_error(errno);
    return nullptr;
  }
  termios tio{};
  // The exclusive mode keeps others out, but not root: a device already held
  // that way is left to its holder.
  int exclusive = 0;
  if (is_own_terminal(fd)) {
    why = tty_refusal::OWN_TERMINAL;
  } else if (tcgetattr(fd, &tio) != 0) {
    why = errno == ENOTTY || errno == EINVAL ? tty_refusal::NOT_A_TERMINAL : tty_refusal::UNUSABLE;
  } else if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
    why = tty_refusal::IN_USE;
  }
  if (why != tty_refusal::NONE) {
    close(fd);
    return nullptr;
  }
  // Held before it is made exclusive: a signal from here on gives it back.
  hold_device(fd);
  ioctl(fd, TIOCEXCL);
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~CRTSCTS;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    ioctl(fd, TIOCNXCL);
    release_device(fd);
    close(fd);
    why = tty_refusal::UNUSABLE;
    return nullptr;
  }
  ask_low_latency(fd);
  return std::make_unique<tty_line>(fd);
}

}  // namespace platform

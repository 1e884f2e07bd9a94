// A stream from a host tty, on the virtual clock: while the module sends
// and the program sends nothing, the line is read once per nap instead of
// once per byte, and every byte keeps the time it had on the line.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link_fixture.h"
#include "platform/pc/receive_queue.h"
#include "platform/pc/tty_line.h"
#include "platform/trace.h"
#include "tests/pc/pty_pair.h"
#include "tests/support/scratch_folder.h"

namespace {

using platform::micros;

constexpr micros BYTE_US = 1041;  // 10 bits at 9600 bit/s
// The longest a byte of a stream waits for the program.
constexpr micros NAP_US = platform::STREAM_NAP_US;

// The module's end of a pseudo-terminal whose other end ORMEKDOS holds as
// COM1.
class far_end {
 public:
  far_end() {
    // Opened before the line holds the device exclusively: it only counts
    // what the tty holds, and never reads.
    counter_ = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~far_end() {
    if (counter_ >= 0) close(counter_);
  }
  far_end(const far_end&) = delete;
  far_end& operator=(const far_end&) = delete;

  // Puts the bytes on the line and waits, on the host's clock, until the
  // tty holds them: the pseudo-terminal hands bytes over asynchronously,
  // and the machine must find them whenever it next looks.
  void send(const std::string& bytes) {
    const int before = unread();
    ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (unread() < before + static_cast<int>(bytes.size()) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    ASSERT_GE(unread(), before + static_cast<int>(bytes.size())) << "the tty never got the bytes";
  }

  // Sends the bytes at virtual time t.
  void send_at(micros t, std::string bytes) {
    platform::schedule_at(t, [this, bytes] { send(bytes); });
  }

  pty_pair pty;

 private:
  int unread() const {
    int n = 0;
    return ioctl(counter_, TIOCINQ, &n) == 0 ? n : -1;
  }

  int counter_ = -1;
};

// One far-end write: at byte time `at` from the start, `count` bytes.
struct write_at {
  int at;
  int count;
};

std::vector<write_at> paced(int from, int count) {
  std::vector<write_at> writes;
  for (int i = 0; i < count; ++i) writes.push_back({from + i, 1});
  return writes;
}

// What a run saw: when each byte reached the UART (the trace's stamps) and
// when the program had it (link_receive returned it), from the start.
struct seen {
  std::vector<micros> on_line;
  std::vector<micros> taken;
};

class stream_nap_test : public link_test::link_fixture {
 protected:
  void SetUp() override {
    link_test::link_fixture::SetUp();
    ASSERT_FALSE(far.pty.slave_path.empty());
    auto line = platform::open_tty_line(far.pty.slave_path, 1);
    ASSERT_NE(line, nullptr);
    platform::wire_port(1, std::move(line));
    test_support::open_link_port();
    trace_path = (folder.path() / "trace").string();
    ASSERT_TRUE(platform::open_trace(trace_path));
    platform::pause_ms(10);
    start = platform::now_us();
  }
  void TearDown() override {
    platform::close_trace();
    link_test::link_fixture::TearDown();
  }

  // The far end sends the writes; the program takes every byte with
  // link_receive, and when `answering` sends a byte after each one, as in
  // an echoed exchange, so that what comes next answers it.
  seen run(const std::vector<write_at>& writes, bool answering) {
    std::size_t total = 0;
    for (const write_at& w : writes) {
      far.send_at(start + static_cast<micros>(w.at) * BYTE_US, std::string(static_cast<std::size_t>(w.count), 'x'));
      total += static_cast<std::size_t>(w.count);
    }
    seen s;
    for (std::size_t i = 0; i < total; ++i) {
      link_receive();
      s.taken.push_back(platform::now_us() - start);
      if (answering) link_send('a');
    }
    platform::close_trace();
    std::ifstream trace(trace_path);
    for (std::string line; std::getline(trace, line);) {
      if (line.find("line->PC") == std::string::npos) continue;
      std::istringstream fields(line);
      std::string stamp;
      fields >> stamp;
      const std::size_t dot = stamp.find('.');
      const micros t = std::stoull(stamp.substr(0, dot)) * 1000 + std::stoull(stamp.substr(dot + 1));
      s.on_line.push_back(t - start);
    }
    return s;
  }

  test_support::scratch_folder folder{"ormek_nap_"};
  std::string trace_path;
  far_end far;
  micros start = 0;
};

struct stream_case {
  const char* name;
  std::vector<write_at> writes;
};

// Byte i of every case is on the line i byte times after the first: the
// far end keeps to the line's pace, or sends faster and the line paces it.
const std::vector<stream_case>& stream_cases() {
  static const std::vector<stream_case> cases = [] {
    std::vector<write_at> paced_then_burst = paced(0, 10);
    paced_then_burst.push_back({10, 30});
    return std::vector<stream_case>{
        {"paced", paced(0, 40)},
        {"one burst", {{0, 40}}},
        {"paced, then a burst", paced_then_burst},
    };
  }();
  return cases;
}

std::vector<micros> line_times(std::size_t count) {
  std::vector<micros> times;
  for (std::size_t i = 0; i < count; ++i) times.push_back(i * BYTE_US);
  return times;
}

TEST_F(stream_nap_test, a_stream_keeps_its_times_on_the_line_read_once_per_nap_or_byte_by_byte) {
  for (const stream_case& c : stream_cases()) {
    for (bool answering : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (answering ? ", answered byte by byte" : ", streamed"));
      TearDown();
      SetUp();
      const seen s = run(c.writes, answering);
      EXPECT_EQ(s.on_line, line_times(40));
      ASSERT_EQ(s.taken.size(), 40u);
      micros most_late = 0;
      for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_GE(s.taken[i], s.on_line[i]) << "byte " << i;
        most_late = std::max(most_late, s.taken[i] - s.on_line[i]);
      }
      // A byte that answers nothing waits for the nap's end at the most; an
      // answered one never waits.
      if (answering) EXPECT_EQ(most_late, 0u);
      else EXPECT_LE(most_late, NAP_US);
    }
  }
}

TEST_F(stream_nap_test, a_paced_stream_is_read_once_per_nap_in_full_batches) {
  constexpr int streamed = 40;
  const seen s = run(paced(0, static_cast<int>(platform::STREAM_BYTES) + streamed), false);
  // Past the bytes a reply may have, the program has them in batches: at
  // the end of each nap, all that came during it. A nap waits for the first
  // byte of its batch and the 7 that follow it within 8 ms, so every batch
  // but the stream's last holds 8 bytes.
  std::vector<int> batches{1};
  for (std::size_t i = platform::STREAM_BYTES + 1; i < s.taken.size(); ++i) {
    if (s.taken[i] != s.taken[i - 1]) batches.push_back(0);
    ++batches.back();
  }
  batches.pop_back();
  EXPECT_EQ(batches, std::vector<int>(batches.size(), 8));
  EXPECT_GE(batches.size(), 4u);
  const std::size_t past = platform::STREAM_BYTES + 5;
  EXPECT_GT(s.taken[past] - s.on_line[past], 0u) << "the line was read at once";
}

TEST_F(stream_nap_test, a_burst_ahead_of_the_line_lets_a_wait_sleep_no_longer_than_a_nap) {
  run(paced(0, static_cast<int>(platform::STREAM_BYTES) + 8), false);
  // A peer writes faster than the line during the stream: the line paces
  // the bytes, ahead of the clock. A sleeping wait still wakes for them
  // within a nap, not once the whole burst has been paced out.
  far.send(std::string(200, 'x'));
  platform::service_all_input();
  const auto wake = platform::next_wake_time();
  ASSERT_TRUE(wake);
  EXPECT_LE(*wake, platform::now_us() + NAP_US + BYTE_US);
}

TEST_F(stream_nap_test, an_echo_is_taken_when_it_comes_while_the_stream_before_it_napped) {
  run(paced(0, static_cast<int>(platform::STREAM_BYTES) + 10), false);
  // The program sends a byte during a nap that the stream began; the far end
  // echoes it a byte time later.
  const micros sent = platform::now_us();
  link_send('E');
  far.send_at(sent + BYTE_US, "E");
  EXPECT_EQ(link_receive(), 'E');
  EXPECT_EQ(platform::now_us(), sent + BYTE_US);
}

TEST_F(stream_nap_test, a_short_reply_after_an_echo_is_taken_as_each_byte_comes) {
  // A block's last byte, its echo, then the module's acknowledgement: the
  // next command waits on it, so no byte of it waits for a nap.
  const micros sent = platform::now_us();
  link_send('x');
  const std::string reply = "xOK";
  for (std::size_t i = 0; i < reply.size(); ++i)
    far.send_at(sent + static_cast<micros>(i + 1) * BYTE_US, std::string(1, reply[i]));
  for (std::size_t i = 0; i < reply.size(); ++i) {
    EXPECT_EQ(link_receive(), reply[i]);
    EXPECT_EQ(platform::now_us(), sent + static_cast<micros>(i + 1) * BYTE_US) << "byte " << i;
  }
}

TEST_F(stream_nap_test, a_flush_during_a_nap_drops_the_bytes_that_came_before_it) {
  run(paced(0, static_cast<int>(platform::STREAM_BYTES) + 10), false);
  // Bytes reach the host while the line naps, and something else wakes the
  // program before the nap ends: the flush it then makes must drop them, as
  // a PC's would drop what its UART had.
  far.send("SSS");
  const micros woken = platform::now_us() + 5 * BYTE_US;
  platform::schedule_at(woken, [] {});
  platform::wait_until(woken + BYTE_US, true);
  ASSERT_EQ(platform::now_us(), woken);
  the_program().link_port->flush();
  EXPECT_THROW(link_receive(), link_timeout) << "a byte that came before the flush was kept";
}

TEST_F(stream_nap_test, the_time_limit_after_the_last_byte_of_a_stream_ends_at_its_moment) {
  for (bool answering : {false, true}) {
    SCOPED_TRACE(answering ? "answered byte by byte" : "streamed");
    TearDown();
    SetUp();
    run(paced(0, 20), answering);
    const micros waiting_from = platform::now_us();
    EXPECT_THROW(link_receive(), link_timeout);
    EXPECT_EQ(platform::now_us(), (waiting_from / 1000 + LINK_TIMEOUT_MS + 1) * 1000);
  }
}

}  // namespace

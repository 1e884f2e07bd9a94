// The virtual clock, the scheduler and the machine's waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/scheduler.h"
#include "pipe_source.h"

namespace platform {
namespace {

class machine_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_machine(); }
  void TearDown() override { reset_machine(); }
};

TEST_F(machine_test, virtual_clock_moves_only_in_waits) {
  EXPECT_TRUE(clock_is_virtual());
  EXPECT_EQ(now_us(), 0u);
  service();
  EXPECT_EQ(millis(), 0u);
  pause_ms(5000);
  EXPECT_EQ(millis(), 5000u);
  EXPECT_EQ(now_us(), 5'000'000u);
}

TEST_F(machine_test, events_run_in_time_then_sequence_order) {
  std::string order;
  schedule_at(300, [&] { order += 'c'; });
  schedule_at(100, [&] { order += 'a'; });
  schedule_at(300, [&] { order += 'd'; });
  schedule_at(200, [&] { order += 'b'; });
  event_id dropped = schedule_at(250, [&] { order += 'x'; });
  cancel_event(dropped);
  EXPECT_EQ(next_event_time(), std::optional<micros>(100));
  pause_ms(1);
  EXPECT_EQ(order, "abcd");
  EXPECT_FALSE(next_event_time());
}

TEST_F(machine_test, wait_jumps_from_event_to_event_at_their_times) {
  std::vector<micros> seen;
  schedule_at(1500, [&] {
    seen.push_back(now_us());
    schedule_at(now_us() + 700, [&] { seen.push_back(now_us()); });
  });
  schedule_at(9000, [&] { seen.push_back(now_us()); });
  pause_ms(5);
  EXPECT_EQ(seen, (std::vector<micros>{1500, 2200}));
  EXPECT_EQ(now_us(), 5000u);
}

TEST_F(machine_test, idle_stops_at_the_next_event_or_at_its_deadline) {
  idle_until(250);
  EXPECT_EQ(now_us(), 250'000u);
  bool ran = false;
  schedule_at(251'300, [&] { ran = true; });
  idle_until(4000);
  EXPECT_TRUE(ran);
  EXPECT_EQ(now_us(), 251'300u);
  // A deadline already passed, or half the clock's range away, ends it at once.
  idle_until(100);
  idle_until(static_cast<std::uint32_t>(251 + 0x80000000u));
  EXPECT_EQ(now_us(), 251'300u);
}

TEST_F(machine_test, wake_early_returns_after_the_event_that_woke_it) {
  schedule_at(40'000, [] {});
  wait_until(1'000'000, true);
  EXPECT_EQ(now_us(), 40'000u);
  wait_until(1'000'000, false);
  EXPECT_EQ(now_us(), 1'000'000u);
}

TEST_F(machine_test, a_deferrable_event_may_wake_a_wait_late_but_never_past_its_deadline) {
  event_id id = schedule_deferrable(100, 500, [] {});
  EXPECT_EQ(next_event_time(), std::optional<micros>(100));
  EXPECT_EQ(next_wake_time(), std::optional<micros>(500));
  schedule_at(300, [] {});
  EXPECT_EQ(next_wake_time(), std::optional<micros>(300));
  reset_machine();
  EXPECT_FALSE(next_wake_time());

  // On the real clock: due in 1 ms, allowed to wake a wait only in 10 s;
  // the wait's own deadline, 20 ms away, ends the sleep, and the event has
  // run by the time the wait returns.
  use_real_clock();
  bool ran = false;
  const micros start = now_us();
  id = schedule_deferrable(start + 1000, start + 10'000'000, [&] { ran = true; });
  wait_until(start + 20'000, true);
  EXPECT_TRUE(ran);
  EXPECT_LT(now_us() - start, 5'000'000u);
  cancel_event(id);
}

TEST_F(machine_test, a_rescheduled_event_moves_in_place_and_runs_once_at_its_new_time) {
  std::vector<micros> ran;
  event_id id = schedule_deferrable(100, 500, [&] { ran.push_back(now_us()); });
  EXPECT_TRUE(reschedule(id, 300, 200));  // a wake before the time is the time
  EXPECT_EQ(next_event_time(), std::optional<micros>(300));
  EXPECT_EQ(next_wake_time(), std::optional<micros>(300));
  EXPECT_TRUE(reschedule(id, 250, 900));
  EXPECT_EQ(next_wake_time(), std::optional<micros>(900));
  wait_until(1000, false);
  EXPECT_EQ(ran, std::vector<micros>{250});
  EXPECT_FALSE(reschedule(id, 2000, 2000));
  EXPECT_FALSE(next_event_time());
}

// The host's clock is read once per wake-up and reused, but never for long:
// a loop that never waits still sees the time go by.
TEST_F(machine_test, a_loop_that_never_waits_sees_the_real_clock_move) {
  use_real_clock();
  const micros start = now_us();
  const auto host_start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - host_start < std::chrono::milliseconds(20)) {
  }
  micros later = start;
  for (int i = 0; i < 1000 && later - start < 20'000; ++i) later = now_us();
  EXPECT_GE(later - start, 20'000u);
}

TEST_F(machine_test, an_event_rescheduling_itself_at_the_same_time_does_not_hold_service) {
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    schedule_at(now_us(), again);
  };
  schedule_at(0, again);
  service();
  EXPECT_EQ(runs, 1);
  service();
  EXPECT_EQ(runs, 2);
}

// On the real clock a service at the same clock reading as one that left
// nothing to do is skipped: an event scheduled since, or one that an event
// scheduled for now, still runs at the next service.
TEST_F(machine_test, on_the_real_clock_a_service_runs_what_was_scheduled_since_the_last) {
  use_real_clock();
  service();
  service();
  int runs = 0;
  schedule_at(now_us(), [&] {
    ++runs;
    schedule_at(now_us(), [&] { ++runs; });
  });
  service();
  EXPECT_EQ(runs, 1);
  service();
  EXPECT_EQ(runs, 2);
}

// What an interrupt handler's port access does inside a service: it
// services the machine again, which must not run the next event inside the
// one running.
TEST_F(machine_test, a_service_inside_a_service_runs_nothing) {
  std::string order;
  schedule_at(0, [&] {
    order += "(a";
    service();
    order += ")";
  });
  schedule_at(0, [&] { order += "b"; });
  service();
  EXPECT_EQ(order, "(a)b");
}

TEST_F(machine_test, reset_replaces_the_whole_machine) {
  use_real_clock();
  schedule_at(now_us() + 1'000'000, [] {});
  port_out(0x21, 0x00);
  reset_machine();
  EXPECT_TRUE(clock_is_virtual());
  EXPECT_EQ(now_us(), 0u);
  EXPECT_FALSE(next_event_time());
  EXPECT_EQ(port_in(0x21), 0xB8);
}

TEST_F(machine_test, host_sources_are_read_in_service_and_wake_a_wait) {
  pipe_source source;
  add_host_source(&source);
  service();
  EXPECT_EQ(source.got, "");
  ASSERT_EQ(write(source.ends[1], "ab", 2), 2);
  wait_until(1'000'000, true);
  EXPECT_EQ(source.got, "ab");
  EXPECT_EQ(now_us(), 0u);
  // A source may take itself off inside its own callback.
  source.remove_self = true;
  ASSERT_EQ(write(source.ends[1], "c", 1), 1);
  pause_ms(1);
  EXPECT_EQ(source.got, "abc");
  ASSERT_EQ(write(source.ends[1], "d", 1), 1);
  pause_ms(1);
  EXPECT_EQ(source.got, "abc");
}

// A source that takes another off the watch inside its own callback.
struct removing_source : pipe_source {
  host_source* other = nullptr;
  source_read on_readable() override {
    const source_read left = pipe_source::on_readable();
    remove_host_source(other);
    return left;
  }
};

TEST_F(machine_test, a_source_taken_off_by_another_in_the_same_service_is_not_run) {
  removing_source a, b;
  a.other = &b;
  b.other = &a;
  add_host_source(&a);
  add_host_source(&b);
  ASSERT_EQ(write(a.ends[1], "a", 1), 1);
  ASSERT_EQ(write(b.ends[1], "b", 1), 1);
  // Both had input for the same service: the first run takes the other off.
  wait_until(1'000'000, true);
  EXPECT_TRUE(a.got + b.got == "a" || a.got + b.got == "b") << a.got << "|" << b.got;
  remove_host_source(&a);
  remove_host_source(&b);
}

// A source that takes a source off the watch and destroys it inside its own
// callback: itself, or another that may have input in the same service.
struct destroying_source : pipe_source {
  std::unique_ptr<destroying_source>* doomed = nullptr;
  source_read on_readable() override {
    const source_read left = pipe_source::on_readable();
    if (!doomed || !*doomed) return left;
    std::unique_ptr<destroying_source>* holder = std::exchange(doomed, nullptr);
    remove_host_source(holder->get());
    holder->reset();
    return left;
  }
};

// The watch never touches a destroyed source again (the sanitizer build
// sees it if it does), and the one left is still read.
TEST_F(machine_test, a_source_destroyed_inside_a_callback_is_left_alone) {
  for (bool itself : {true, false}) {
    SCOPED_TRACE(itself ? "itself" : "another with input");
    reset_machine();
    std::array<std::unique_ptr<destroying_source>, 2> held{std::make_unique<destroying_source>(),
                                                           std::make_unique<destroying_source>()};
    held[0]->doomed = itself ? &held[0] : &held[1];
    held[1]->doomed = itself ? nullptr : &held[0];
    for (auto& source : held) add_host_source(source.get());
    for (auto& source : held) ASSERT_EQ(write(source->ends[1], "a", 1), 1);
    wait_until(1'000'000, true);
    service();
    ASSERT_EQ(!held[0] + !held[1], 1);
    destroying_source& left = held[0] ? *held[0] : *held[1];
    if (itself) {
      EXPECT_EQ(left.got, "a");
    }
    left.doomed = nullptr;
    ASSERT_EQ(write(left.ends[1], "b", 1), 1);
    for (int i = 0; i < 10 && left.got.find('b') == std::string::npos; ++i) wait_until(now_us() + 1000, true);
    EXPECT_NE(left.got.find('b'), std::string::npos) << left.got;
    remove_host_source(&left);
  }
}

// The host reports input when it comes, not while it waits: a source that
// reads less than there is is run again without new input, on either clock.
struct byte_at_a_time_source : pipe_source {
  source_read on_readable() override {
    char byte;
    if (read(ends[0], &byte, 1) == 1) got.push_back(byte);
    return left_in(ends[0]);
  }
};

TEST_F(machine_test, input_a_source_left_is_read_without_new_input) {
  for (bool real : {false, true}) {
    SCOPED_TRACE(real ? "real clock" : "virtual clock");
    reset_machine();
    if (real) use_real_clock();
    byte_at_a_time_source source;
    add_host_source(&source);
    ASSERT_EQ(write(source.ends[1], "abcd", 4), 4);
    for (int i = 0; i < 100 && source.got.size() < 4; ++i) wait_until(now_us() + 10'000, true);
    EXPECT_EQ(source.got, "abcd");
    remove_host_source(&source);
  }
}

long voluntary_switches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

struct real_time_peer : pipe_source {
  bool is_real_time_peer() const override { return true; }
};

// On the real clock, a wait for the machine's own event a few milliseconds
// away jumps to it without sleeping, unless a peer outside the process is
// watched; either way the event has run and the clock reads its time.
TEST_F(machine_test, the_real_clock_runs_ahead_to_a_near_event_unless_a_peer_waits_on_it) {
  for (bool peer : {false, true}) {
    SCOPED_TRACE(peer ? "with a real-time peer" : "alone");
    reset_machine();
    use_real_clock();
    real_time_peer line;
    if (peer) add_host_source(&line);
    const micros start = now_us();
    const auto wall = std::chrono::steady_clock::now();
    bool ran = false;
    schedule_at(start + 3000, [&] { ran = true; });
    const long switches = voluntary_switches();
    wait_until(start + 3000, true);
    EXPECT_TRUE(ran);
    EXPECT_GE(now_us(), start + 3000);
    if (peer) {
      EXPECT_GT(voluntary_switches(), switches);
      EXPECT_GE(std::chrono::steady_clock::now() - wall, std::chrono::microseconds(3000));
    } else {
      EXPECT_EQ(voluntary_switches(), switches);
    }
    remove_host_source(&line);
  }
}

// Running ahead never takes the clock more than 10 ms past the host's.
TEST_F(machine_test, the_real_clock_runs_at_most_ten_milliseconds_ahead) {
  use_real_clock();
  const auto wall = std::chrono::steady_clock::now();
  const micros start = now_us();
  for (int i = 1; i <= 50; ++i) {
    schedule_at(start + static_cast<micros>(i) * 1000, [] {});
    wait_until(start + static_cast<micros>(i) * 1000, true);
    const auto host = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - wall);
    EXPECT_LE(now_us() - start, static_cast<micros>(host.count()) + 10'000) << "after " << i << " ms";
  }
  EXPECT_GE(std::chrono::steady_clock::now() - wall, std::chrono::milliseconds(40));
}

// With no descriptor left for the epoll set, the machine still sees its
// sources' input and still sleeps while it waits.
TEST_F(machine_test, without_a_descriptor_for_the_watch_sources_are_still_read_and_waits_sleep) {
  const pid_t child = fork();
  if (child == 0) {
    pipe_source source;
    // The lowest free descriptor becomes the limit: no new one can open.
    const int next_free = open("/dev/null", O_RDONLY);
    if (next_free < 0) _exit(4);
    close(next_free);
    const rlimit full{static_cast<rlim_t>(next_free), static_cast<rlim_t>(next_free)};
    setrlimit(RLIMIT_NOFILE, &full);
    reset_machine();
    use_real_clock();
    add_host_source(&source);
    const long before = voluntary_switches();
    wait_until(now_us() + 30'000, true);
    const bool slept = voluntary_switches() > before;
    bool ok = write(source.ends[1], "z", 1) == 1;
    for (int i = 0; i < 100 && source.got.empty(); ++i) wait_until(now_us() + 10'000, true);
    _exit(!slept ? 1 : !ok ? 2 : source.got != "z" ? 3 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the wait did not sleep, 2: no write, 3: the input was not read, 4: no descriptor";
}

// A forked child watches on its own: the watch it inherited is shared with
// the parent, which must keep its sources whatever the child does.
TEST_F(machine_test, a_forked_child_watches_apart_from_the_parent) {
  use_real_clock();
  pipe_source parents;
  add_host_source(&parents);
  service();
  const pid_t child = fork();
  if (child == 0) {
    remove_host_source(&parents);
    pipe_source own;
    add_host_source(&own);
    bool ok = write(own.ends[1], "x", 1) == 1;
    for (int i = 0; i < 100 && own.got.empty(); ++i) wait_until(now_us() + 10'000, true);
    _exit(ok && own.got == "x" ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(write(parents.ends[1], "p", 1), 1);
  for (int i = 0; i < 100 && parents.got.empty(); ++i) wait_until(now_us() + 10'000, true);
  EXPECT_EQ(parents.got, "p");
  remove_host_source(&parents);
}

// A source that asks to be left unread until a set time once it has read
// something, as a line does while a stream comes.
struct napping_source : pipe_source {
  micros until = 0;
  micros last_read = 0;
  micros nap_end(micros) const override { return got.empty() ? 0 : until; }
  source_read on_readable() override {
    last_read = now_us();
    return pipe_source::on_readable();
  }
};

// A napping source is read when its nap ends, or at the deadline of the
// wait when that comes first; another source (the keyboard) is read at once
// meanwhile.
TEST_F(machine_test, a_napping_source_waits_for_its_nap_or_the_deadline_and_others_do_not) {
  struct nap_case {
    micros nap_end;
    micros deadline;
    micros read_at;
  };
  for (const nap_case& c : {nap_case{3000, 8000, 3000}, nap_case{9000, 5000, 5000}}) {
    SCOPED_TRACE(c.nap_end);
    reset_machine();
    napping_source line;
    line.until = c.nap_end;
    pipe_source keys;
    add_host_source(&line);
    add_host_source(&keys);
    ASSERT_EQ(write(line.ends[1], "a", 1), 1);
    wait_until(1000, true);
    ASSERT_EQ(line.got, "a");
    ASSERT_EQ(write(line.ends[1], "b", 1), 1);
    ASSERT_EQ(write(keys.ends[1], "k", 1), 1);
    wait_until(c.deadline, true);
    EXPECT_EQ(keys.got, "k");
    EXPECT_EQ(now_us(), 0u);
    EXPECT_EQ(line.got, "a") << "read before its nap ended";
    wait_until(c.deadline, false);
    EXPECT_EQ(line.got, "ab");
    EXPECT_EQ(line.last_read, c.read_at);
    remove_host_source(&keys);
    remove_host_source(&line);
  }
}

// On the real clock a key ends the wait at once, while a line naps.
TEST_F(machine_test, a_key_ends_a_real_wait_at_once_while_a_line_naps) {
  use_real_clock();
  napping_source line;
  pipe_source keys;
  add_host_source(&line);
  add_host_source(&keys);
  line.until = now_us() + 10'000'000;
  ASSERT_EQ(write(line.ends[1], "a", 1), 1);
  while (line.got.empty()) wait_until(now_us() + 100'000, true);
  ASSERT_EQ(line.got, "a");
  const micros start = now_us();
  ASSERT_EQ(write(line.ends[1], "b", 1), 1);
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(write(keys.ends[1], "k", 1), 1);
  });
  while (keys.got.empty() && now_us() - start < 20'000'000) wait_until(start + 20'000'000, true);
  typist.join();
  EXPECT_EQ(keys.got, "k");
  EXPECT_EQ(line.got, "a");
  EXPECT_LT(now_us() - start, 5'000'000u);
  remove_host_source(&keys);
  remove_host_source(&line);
}

}  // namespace
}  // namespace platform

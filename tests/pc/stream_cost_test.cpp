// What a received stream costs per byte: no allocation once the queue and
// the scheduler have grown, whatever the stream's length.
#include <atomic>
#include <cstdlib>
#include <new>

#include "pc_fixture.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/pc/receive_queue.h"
#include "platform/scheduler.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Every allocation of this test program is counted.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using platform::micros;

class stream_cost_test : public pc_test {};

TEST_F(stream_cost_test, bytes_of_a_stream_allocate_nothing_once_it_runs) {
  platform::receive_queue queue;
  const micros step = platform::byte_time_us(9600);
  // Bursts of one to three bytes, each taken at its time, as a peer at the
  // line's pace comes to a waiting program; a timer of another kind beside.
  auto run = [&](int bursts) {
    for (int i = 0; i < bursts; ++i) {
      const std::uint8_t bytes[3] = {1, 2, 3};
      queue.add_burst(std::span(bytes, static_cast<std::size_t>(1 + i % 3)), platform::now_us());
      platform::event_id other = platform::schedule_at(platform::now_us() + 5000, [] {});
      while (queue.size() > 0) {
        platform::wait_until(platform::now_us() + step, true);
        while (queue.take(platform::now_us())) {
        }
      }
      platform::cancel_event(other);
    }
  };
  run(200);
  const long before = allocations.load();
  run(2000);
  EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace

// The receive interrupt, delivered between platform calls.
#include <functional>
#include <vector>

#include "pc_fixture.h"

using platform::port_in;
using platform::port_out;

namespace {

// What the installed handlers saw: the vector taken, and how deep.
std::vector<int> taken;
// The handlers take no arguments and return nothing, so what they observe goes into these globals,
// which SetUp clears for each test.
int depth = 0;
int deepest = 0;
bool send_eoi = true;
bool entered_with_flag_set = false;

// The context each vector is installed with: the port it serves.
struct served_port {
  int vector;
  std::uint16_t base;
};
served_port com2_port{0x0B, 0x2F8};
served_port com1_port{0x0C, 0x3F8};

// The one handler of both vectors, told by its context which port it serves.
void handle(void* context) {
  if (!context) {
    ADD_FAILURE() << "a handler called without its context";
    return;
  }
  const auto [vector, base] = *static_cast<const served_port*>(context);
  ++depth;
  deepest = std::max(deepest, depth);
  taken.push_back(vector);
  entered_with_flag_set |= platform::interrupts_enabled();
  // The handler's own port calls must not let another interrupt in.
  port_in(base + 2);
  port_in(base);
  port_in(base + 5);
  if (send_eoi) port_out(0x20, 0x20);
  --depth;
}
const platform::interrupt_vector irq3_handler{handle, &com2_port};
const platform::interrupt_vector irq4_handler{handle, &com1_port};

class interrupt_test : public pc_test {
 protected:
  void SetUp() override {
    pc_test::SetUp();
    taken.clear();
    depth = deepest = 0;
    send_eoi = true;
    entered_with_flag_set = false;
    platform::set_vector(0x0B, irq3_handler);
    platform::set_vector(0x0C, irq4_handler);
  }
  // A port ready to interrupt: received-data interrupt, OUT2, line unmasked.
  test_support::scripted_line& ready_port(int com) {
    test_support::scripted_line& line = test_support::wire_scripted_line(com);
    std::uint16_t base = com == 1 ? 0x3F8 : 0x2F8;
    // Bit 0 enables the received-data interrupt, and bit 3 of the next write is OUT2, which gates
    // it on a PC. In the mask 0xA0 bits 3 and 4 are clear, so IRQ 3 and IRQ 4 are both open.
    port_out(base + 1, 0x01);
    port_out(base + 4, 0x08);
    port_out(0x21, 0xA0);
    return line;
  }
};

}  // namespace

TEST_F(interrupt_test, each_port_reaches_its_vector) {
  ready_port(1).incoming = {1};
  platform::service();
  EXPECT_EQ(taken, std::vector<int>{0x0C});
  ready_port(2).incoming = {2};
  platform::service();
  EXPECT_EQ(taken, (std::vector<int>{0x0C, 0x0B}));
}

TEST_F(interrupt_test, nothing_is_delivered_while_a_condition_is_missing) {
  struct row {
    const char* name;
    std::function<void()> spoil;
    bool byte_waits = true;
  };
  const std::vector<row> rows = {
      {"interrupt disabled in IER", [] { port_out(0x3F9, 0x00); }},
      {"OUT2 dropped", [] { port_out(0x3FC, 0x03); }},
      {"IRQ 4 masked", [] { port_out(0x21, 0xB0); }},
      {"interrupt flag clear", [] { platform::disable_interrupts(); }},
      {"no vector", [] { platform::set_vector(0x0C, {}); }},
      {"no byte", [] {}, false},
  };
  for (const row& r : rows) {
    platform::reset_pc();
    platform::set_vector(0x0C, irq4_handler);
    taken.clear();
    test_support::scripted_line& line = ready_port(1);
    r.spoil();
    if (r.byte_waits) line.incoming = {0x33};
    for (int i = 0; i < 3; ++i) platform::service();
    EXPECT_TRUE(taken.empty()) << r.name;
  }
}

TEST_F(interrupt_test, handler_runs_with_the_flag_clear_and_is_never_nested) {
  ready_port(1).incoming = {1, 2, 3};
  ready_port(2).incoming = {4, 5, 6};
  // Six bytes wait on two ports; ten services leave room for all of them even if some deliver
  // nothing.
  for (int i = 0; i < 10; ++i) platform::service();
  EXPECT_EQ(deepest, 1);
  EXPECT_FALSE(entered_with_flag_set);
  EXPECT_EQ(taken.size(), 6u);
  EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(interrupt_test, line_in_service_waits_for_the_end_of_interrupt) {
  send_eoi = false;
  ready_port(1).incoming = {1, 2};
  // Without an end of interrupt the second byte stays waiting however often the machine is
  // serviced.
  for (int i = 0; i < 5; ++i) platform::service();
  EXPECT_EQ(taken.size(), 1u);
  // IRQ 4 in service also holds IRQ 4 only, not the higher IRQ 3.
  ready_port(2).incoming = {3};
  platform::service();
  EXPECT_EQ(taken, (std::vector<int>{0x0C, 0x0B}));
  // From here the handler ends its own interrupt again; the two writes below settle the two still
  // open.
  send_eoi = true;
  port_out(0x20, 0x20);  // ends IRQ 3, the highest in service
  port_out(0x20, 0x20);  // then IRQ 4
  platform::service();
  EXPECT_EQ(taken, (std::vector<int>{0x0C, 0x0B, 0x0C}));
}

TEST_F(interrupt_test, interrupt_wakes_an_idle_wait) {
  ready_port(1).incoming = {7};
  // The wait could last until 5000 us, but the clock still reads 0 afterwards: the interrupt ended
  // it before any time passed.
  platform::idle_until(5000);
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_EQ(platform::now_us(), 0u);
}

TEST_F(interrupt_test, reset_restores_power_on_state) {
  ready_port(1);
  platform::disable_interrupts();
  platform::reset_pc();
  EXPECT_TRUE(platform::interrupts_enabled());
  EXPECT_EQ(platform::get_vector(0x0C), platform::interrupt_vector{});
  EXPECT_EQ(port_in(0x21), 0xB8);
  EXPECT_EQ(port_in(0x3F9), 0x00);
  EXPECT_EQ(port_in(0x3FC), 0x00);
  EXPECT_EQ(platform::wired_line(1), nullptr);
}

// On the real clock a service at the same clock reading as one that left
// nothing to do is skipped. Each change that lifts what held an interrupt
// back must still reach the handler at the very next port access.
TEST_F(interrupt_test, on_the_real_clock_the_next_access_acts_on_what_lifts_an_interrupt) {
  struct hold {
    const char* name;
    std::function<void()> on;
    std::function<void()> off;
  };
  const std::vector<hold> holds = {
      {"interrupt flag", [] { platform::disable_interrupts(); }, [] { platform::enable_interrupts(); }},
      {"IRQ mask", [] { port_out(0x21, 0xB0); }, [] { port_out(0x21, 0xA0); }},
      {"receive interrupt off", [] { port_out(0x3F9, 0x00); }, [] { port_out(0x3F9, 0x01); }},
      {"OUT2 off", [] { port_out(0x3FC, 0x00); }, [] { port_out(0x3FC, 0x08); }},
      {"no handler", [] { platform::set_vector(0x0C, {}); }, [] { platform::set_vector(0x0C, irq4_handler); }},
  };
  for (const hold& h : holds) {
    SCOPED_TRACE(h.name);
    SetUp();
    platform::use_real_clock();
    test_support::scripted_line& line = ready_port(1);
    h.on();
    line.incoming = {0x41};
    platform::service();
    platform::service();
    EXPECT_TRUE(taken.empty());
    h.off();
    port_in(0x3FD);
    EXPECT_EQ(taken, std::vector<int>{0x0C});
  }
}

TEST_F(interrupt_test, on_the_real_clock_reading_a_byte_lets_the_next_one_in_at_once) {
  platform::use_real_clock();
  test_support::scripted_line& line = ready_port(1);
  port_out(0x21, 0xB0);
  line.incoming = {1, 2};
  platform::service();
  platform::service();
  EXPECT_EQ(port_in(0x3F8), 1);
  EXPECT_EQ(port_in(0x3FD) & 0x01, 0x01);
  EXPECT_EQ(port_in(0x3F8), 2);
  EXPECT_TRUE(taken.empty());
}

// A line in the process may answer a byte as it is sent, with no event:
// its answer is taken at the next access, though the clock has not moved.
TEST_F(interrupt_test, on_the_real_clock_an_answer_given_as_a_byte_is_sent_is_taken_at_the_next_access) {
  platform::use_real_clock();
  test_support::scripted_line& line = ready_port(1);
  line.echo = true;
  platform::service();
  platform::service();
  port_out(0x3F8, 0x41);
  port_in(0x3FD);
  EXPECT_EQ(taken, std::vector<int>{0x0C});
}

// A handler that ends the interrupt and leaves the byte unread is taken
// again at the next access, as a CPU takes the line still up after IRET.
TEST_F(interrupt_test, on_the_real_clock_a_byte_left_unread_interrupts_again_at_the_next_access) {
  static int runs = 0;
  runs = 0;
  platform::use_real_clock();
  test_support::scripted_line& line = ready_port(1);
  platform::set_vector(0x0C, {[](void*) {
                                ++runs;
                                port_out(0x20, 0x20);
                              },
                              nullptr});
  line.incoming = {1};
  platform::service();
  EXPECT_EQ(runs, 1);
  port_in(0x3FD);
  EXPECT_EQ(runs, 2);
}

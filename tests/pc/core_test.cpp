/*
 * Checks the machine core beneath the console: event scheduling, the virtual time each call costs,
 * memory, interrupt delivery and program start and exit. Calls such as inportb and setvect act on
 * the Machine that the test has just built. A raised interrupt request is not handled on the spot
 * but waits for a later call into the machine, which is why many tests read port 0x80 after
 * raising one. Interrupt handlers are plain functions without arguments, so they record through
 * global pointers that each test sets before the first request and clears at its end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/api.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/program.h"

namespace pc {
namespace {

TEST(Scheduler, RunsEventsInTimeOrderWithTiesInScheduleOrder) {
  Scheduler s;
  std::vector<int> order;
  s.at(30, [&] { order.push_back(3); });
  s.at(10, [&] { order.push_back(1); });
  s.at(10, [&] { order.push_back(2); });
  // The returned handle is what cancel needs. The cancelled event must not run, nor have its time
  // reported: seen stays at 10 rather than 20.
  auto dropped = s.at(20, [&] { order.push_back(99); });
  s.cancel(dropped);
  Ticks seen = 0;
  // Stops before the event at 30, which remains queued and is then the next one due.
  s.run_until(25, [&](Ticks t) { seen = t; });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(seen, 10u);
  EXPECT_EQ(s.next_due(), 30u);
}

TEST(Machine, YieldAdvancesTimeByItsCost) {
  MachineConfig cfg;
  cfg.yield_cost = 5;
  Machine m(cfg);
  Ticks t0 = m.now();
  inportb(0x80);
  inportb(0x80);
  EXPECT_EQ(m.now() - t0, 10u);
}

// What each kind of call costs in virtual time: ports, the BIOS data area and the flag are
// polls, plain memory is free, a software interrupt runs a BIOS routine.
void noop_interrupt() {}

TEST(Machine, EachKindOfCallCostsItsTime) {
  MachineConfig cfg;
  cfg.yield_cost = 3;
  cfg.interrupt_cost = 11;
  Machine m(cfg);
  setvect(0x60, &noop_interrupt);
  struct Case {
    const char* call;
    void (*run)();
    Ticks cost;
  };
  const Case cases[] = {
      {"in", [] { inportb(0x80); }, 3},
      {"out", [] { outportb(0x80, 1); }, 3},
      {"peek of the tick count", [] { peek(0x40, 0x6C); }, 3},
      {"peekb of the data area", [] { peekb(0x40, 0x17); }, 3},
      {"peek of plain memory", [] { peek(0x2000, 0); }, 0},
      {"poke", [] { poke(0x40, 0x6C, 0); }, 0},
      {"disable", [] { disable(); }, 3},
      {"enable", [] { enable(); }, 3},
      {"int86", [] {
         Regs r;
         int86(0x60, r);
       }, 11},
  };
  for (const Case& c : cases) {
    // Taken afresh for each case, so the setup and the earlier cases do not count.
    const Ticks t0 = m.now();
    c.run();
    EXPECT_EQ(m.now() - t0, c.cost) << c.call;
  }
}

struct SyncCounter : Host {
  Ticks period;
  int syncs = 0;
  explicit SyncCounter(Ticks p) : period(p) {}
  Ticks sync_period() const override { return period; }
  void sync(Machine&) override { ++syncs; }
};

TEST(Machine, HostIsSyncedAtThePeriodItAsksFor) {
  struct Case {
    Ticks period;
    bool plugged_in_later;
    int syncs;
  };
  // Over 10000 ticks a period of 2500 gives 4 syncs. A period of 0 means the host is not synced at
  // all.
  const Case cases[] = {{1000, false, 10}, {2500, false, 4}, {0, false, 0}, {1000, true, 10}};
  for (const Case& c : cases) {
    // Declared before the machine, so it is still alive while the machine holds a pointer to it.
    SyncCounter host(c.period);
    MachineConfig cfg;
    if (!c.plugged_in_later) cfg.host = &host;
    Machine m(cfg);
    if (c.plugged_in_later) m.set_host(&host);
    m.idle(10000);
    // After unplugging, another 10000 ticks pass, and the count must not grow.
    m.set_host(nullptr);
    m.idle(10000);
    EXPECT_EQ(host.syncs, c.syncs) << "period " << c.period;
  }
}

TEST(Machine, UnmappedPortsReadFF) {
  Machine m;
  EXPECT_EQ(inportb(0x2F8), 0xFF);
}

TEST(Machine, MemoryIsLittleEndianAndWrapsAtOneMegabyte) {
  Machine m;
  // Segment times 16 plus offset: 1000:0010 and 1001:0000 both come to 0x10010. The low byte 0x34
  // is stored first.
  poke(0x1000, 0x0010, 0x1234);
  EXPECT_EQ(peekb(0x1000, 0x0010), 0x34);
  EXPECT_EQ(peekb(0x1001, 0x0000), 0x34);  // the same linear address
  EXPECT_EQ(peek(0x1000, 0x0010), 0x1234);
  pokeb(0xFFFF, 0x0010, 0xAB);  // FFFF:0010 wraps to 0000:0000
  EXPECT_EQ(peekb(0, 0), 0xAB);
  // This word of the BIOS data area holds the port base of the video controller, so a new machine
  // already has the area filled in.
  EXPECT_EQ(peek(0x40, 0x63), 0x3D4);
}

// Handlers are plain functions; the tests keep their state here.
struct Trace {
  std::vector<int> events;
  int depth = 0;
  int max_depth = 0;
};
Trace* g_trace = nullptr;

void irq0_handler() {
  g_trace->events.push_back(0);
  // Depth goes up before the port calls and down only after the last one, so a second delivery
  // during either of them would give a maximum of 2.
  g_trace->max_depth = std::max(g_trace->max_depth, ++g_trace->depth);
  inportb(0x80);  // a call into the machine while in service
  outportb(0x20, 0x20);
  --g_trace->depth;
}

void irq1_handler() {
  g_trace->events.push_back(1);
  outportb(0x20, 0x20);
}

TEST(Interrupts, HeldWhileDisabledThenDeliveredByPriority) {
  Machine m;
  Trace t;
  g_trace = &t;
  setvect(8, &irq0_handler);
  setvect(9, &irq1_handler);
  disable();
  m.pic().raise(1);
  // Raised after IRQ1 but delivered first, because a lower number has higher priority. The order
  // of the requests does not matter.
  m.pic().raise(0);
  inportb(0x80);
  EXPECT_TRUE(t.events.empty());
  // Delivers both held requests within the call itself; no further machine call is needed.
  enable();
  EXPECT_EQ(t.events, (std::vector<int>{0, 1}));
  EXPECT_EQ(m.pic().eoi_count(0), 1u);
  EXPECT_EQ(m.pic().eoi_count(1), 1u);
  EXPECT_EQ(m.pic().isr(), 0);
  g_trace = nullptr;
}

// Sends no end of interrupt, so IRQ1 stays in service after the handler has returned.
void irq1_without_eoi() { g_trace->events.push_back(1); }

TEST(Interrupts, NothingOfEqualOrLowerPriorityWhileInService) {
  Machine m;
  Trace t;
  g_trace = &t;
  setvect(9, &irq1_without_eoi);
  setvect(8, &irq0_handler);
  m.pic().raise(1);
  inportb(0x80);  // IRQ1 taken, never acknowledged
  m.pic().raise(1);
  inportb(0x80);
  EXPECT_EQ(t.events, (std::vector<int>{1}));
  m.pic().raise(0);  // a higher level still gets through
  inportb(0x80);
  EXPECT_EQ(t.events, (std::vector<int>{1, 0}));
  // IRQ0 has already ended its own service, so this ends IRQ1, the only level left. The second
  // IRQ1 request is then delivered within this same port write.
  outportb(0x20, 0x20);  // ends IRQ1; the held request follows
  EXPECT_EQ(t.events, (std::vector<int>{1, 0, 1}));
  g_trace = nullptr;
}

TEST(Interrupts, HandlerRunsWithInterruptsOff) {
  Machine m;
  Trace t;
  g_trace = &t;
  setvect(8, &irq0_handler);
  m.pic().raise(0);
  m.pic().raise(0);
  inportb(0x80);
  // The second request merged into the first: one delivery, no nesting.
  EXPECT_EQ(t.events.size(), 1u);
  EXPECT_EQ(t.max_depth, 1);
  EXPECT_TRUE(m.interrupts_enabled());
  g_trace = nullptr;
}

TEST(Interrupts, MaskedRequestWaitsForUnmask) {
  Machine m;
  Trace t;
  g_trace = &t;
  setvect(9, &irq1_handler);
  // Each bit of the mask register blocks one line; 0x02 blocks IRQ1. The request is kept while
  // masked, not dropped.
  outportb(0x21, 0x02);
  m.pic().raise(1);
  inportb(0x80);
  EXPECT_TRUE(t.events.empty());
  outportb(0x21, 0x00);
  inportb(0x80);
  EXPECT_EQ(t.events, (std::vector<int>{1}));
  g_trace = nullptr;
}

void int60_handler() {
  // Changes made through this reference reach the caller of int86. AL goes from 0x41 to 0x42 while
  // AH keeps 0x12.
  Regs& r = isr_regs();
  r.set_al(u8(r.al() + 1));
  r.carry = true;
}

TEST(Interrupts, SoftwareInterruptThroughVector) {
  Machine m;
  setvect(0x60, &int60_handler);
  Regs r;
  r.ax = 0x1241;
  int86(0x60, r);
  EXPECT_EQ(r.ax, 0x1242);
  EXPECT_TRUE(r.carry);
}

TEST(Machine, WaitForEventStopsAtTheNextEventWithItsInterrupt) {
  Machine m;
  Trace t;
  g_trace = &t;
  setvect(9, &irq1_handler);
  const Ticks due = m.now() + 1000;
  m.scheduler().at(due, [&m] { m.pic().raise(1); });
  // The request is raised at the due time and handled before the wait returns, so the handler's
  // port write is part of the elapsed time.
  m.wait_for_event();
  EXPECT_EQ(m.now(), due + 2);  // and the handler's end of interrupt
  EXPECT_EQ(t.events, (std::vector<int>{1}));
  // Nothing sooner: no further than the limit.
  const Ticks from = m.now();
  m.wait_for_event(5);
  EXPECT_EQ(m.now(), from + 5);
  g_trace = nullptr;
}

// A loop polling the BIOS data area, run plainly and through poll_until: it ends at the same
// time, and the interrupts that came meanwhile were handled at the same times.
std::vector<Ticks>* g_handled = nullptr;

void counting_irq1() {
  // The time is stored first, as the read and the port write below move the clock on.
  g_handled->push_back(machine().now());
  pokeb(0x40, 0xF0, u8(peekb(0x40, 0xF0) + 1));
  outportb(0x20, 0x20);
}

struct PollCase {
  const char* what;
  Ticks cost;
  int reads;      // reads of the data area a round
  bool on_clock;  // waits for the tick count rather than for the handler's counter
  int wanted;
};

struct PollEnd {
  Ticks end;
  std::vector<Ticks> handled;
};

// Both variants build their own machine with the same configuration and events, so a difference
// can come only from the way of waiting.
PollEnd poll_loop(const PollCase& c, bool skipping) {
  MachineConfig cfg;
  cfg.yield_cost = c.cost;
  Machine m(cfg);
  std::vector<Ticks> handled;
  g_handled = &handled;
  setvect(9, &counting_irq1);
  enable();
  // 5003 and 5004 lie closer together than the cost of a single read, so the second request
  // arrives while the first is still being handled.
  for (Ticks at : {1001, 5003, 5004, 20011, 150001}) m.scheduler().at(m.now() + at, [&m] { m.pic().raise(1); });
  const u16 start = peek(0x40, 0x6C);
  auto done = [&] {
    int seen = 0;
    // Each read costs time, but only the last one decides. The 16-bit cast keeps the difference
    // right when the tick count wraps: from 0xFFFF to 0x0001 is 2.
    for (int i = 0; i < c.reads; ++i) seen = c.on_clock ? u16(peek(0x40, 0x6C) - start) : peekb(0x40, 0xF0);
    return seen >= c.wanted;
  };
  if (skipping) {
    poll_until(done);
  } else {
    while (!done()) {
    }
  }
  g_handled = nullptr;
  return {m.now(), handled};
}

TEST(Machine, PollUntilEndsWhereThePlainLoopEnds) {
  const PollCase cases[] = {
      {"one read, the first interrupt", 2, 1, false, 1},
      {"one read, two interrupts one tick apart", 2, 1, false, 3},
      {"one read, the clock moves twice", 2, 1, true, 2},
      {"three reads a round, odd cost", 3, 3, false, 4},
      {"two reads a round, the clock and the interrupts between", 7, 2, true, 3},
  };
  for (const PollCase& c : cases) {
    const PollEnd plain = poll_loop(c, false);
    const PollEnd skipped = poll_loop(c, true);
    EXPECT_EQ(skipped.end, plain.end) << c.what;
    // Equal end times alone would not show that an interrupt was handled late, so the handling
    // times are compared too.
    EXPECT_EQ(skipped.handled, plain.handled) << c.what;
  }
}

int exiting_program(int argc, char** argv) {
  // The argument count is tested first, as the run without "x" has no argument to look at.
  // program_exit does not come back here, so its 7 is the status and not the 3 below.
  if (argc == 2 && argv[1][0] == 'x') program_exit(7);
  argv[0][0] = 'Z';  // arguments are writable
  return 3;
}

TEST(Program, ExitStatusFromReturnOrExit) {
  Machine m;
  EXPECT_EQ(run_program(m, &exiting_program, {"PROG"}), 3);
  EXPECT_EQ(run_program(m, &exiting_program, {"PROG", "x"}), 7);
}

}  // namespace
}  // namespace pc

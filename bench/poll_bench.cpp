// Host time of the calls programs busy-poll, each in a loop of its own on a fresh machine:
// nanoseconds a call, and how many times faster than real time a program doing nothing but
// that poll runs. Best of five rounds, so other load on the host shows less.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "pc/api.h"
#include "pc/machine.h"

namespace {

struct Case {
  const char* name;
  void (*poll)();
};

volatile unsigned sink;

void tick_count() { sink = pc::peek(0x40, 0x6C); }
void game_port() { sink = pc::inportb(0x201); }
void retrace_status() { sink = pc::inportb(0x3DA); }
void key_test() {
  pc::Regs r;
  r.set_ah(0x01);
  pc::int86(0x16, r);
  sink = r.zero;
}
void shift_flags() {
  pc::Regs r;
  r.set_ah(0x02);
  pc::int86(0x16, r);
  sink = r.al();
}

}  // namespace

int main() {
  const Case cases[] = {{"tick count (peek 0040:006C)", &tick_count},
                        {"game port (in 201h)", &game_port},
                        {"retrace status (in 3DAh)", &retrace_status},
                        {"key test (int 16h 01h)", &key_test},
                        {"shift flags (int 16h 02h)", &shift_flags}};
  constexpr int kCalls = 4'000'000;
  for (const Case& c : cases) {
    double best = 1e9;
    double virtual_per_call = 0;
    for (int round = 0; round < 5; ++round) {
      pc::Machine m;
      pc::outportb(0x201, 0);
      const pc::Ticks v0 = m.now();
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kCalls; ++i) c.poll();
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      best = std::min(best, s);
      virtual_per_call = double(m.now() - v0) / kCalls / double(pc::kPitHz);
    }
    std::printf("%-30s %6.2f ns a call %8.0fx real time\n", c.name, best / kCalls * 1e9,
                virtual_per_call * kCalls / best);
  }
}

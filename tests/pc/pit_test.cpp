#include "pc/pit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "pc/api.h"
#include "pc/bda.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/mixer.h"
#include "pc/pic.h"

namespace pc {
namespace {

u32 bios_ticks(Machine& m) { return m.read32(bda::kTicks); }

// Programs channel `channel` with a mode and a count, low byte then high byte.
void program(int channel, u8 mode, u16 count) {
  outportb(0x43, u8((channel << 6) | 0x30 | (mode << 1)));
  outportb(u16(0x40 + channel), u8(count));
  outportb(u16(0x40 + channel), u8(count >> 8));
}

// Lets time pass to `t0 + at` minus one yield, so that the next port call lands on it.
void idle_until_call_at(Machine& m, Ticks t0, Ticks at) {
  ASSERT_GE(t0 + at, m.now() + m.config().yield_cost);
  m.idle(t0 + at - m.now() - m.config().yield_cost);
}

TEST(Pit, BootChannel0InterruptsEvery65536Clocks) {
  Machine m;
  EXPECT_EQ(m.pit().mode(0), 3);
  EXPECT_EQ(m.pit().reload(0), 65536u);
  m.idle(65535);
  EXPECT_EQ(bios_ticks(m), 0u);
  m.idle(1);
  EXPECT_EQ(bios_ticks(m), 1u);
  m.idle(65536);
  EXPECT_EQ(bios_ticks(m), 2u);
  EXPECT_EQ(m.pic().eoi_count(0), 2u);
}

// A program's interrupt 8 chain: level i counts its ticks and passes every every[i]-th one to
// the handler it replaced (as an interrupt), ending the interrupt itself on the others.
struct Chain {
  std::array<Isr, 2> saved{};
  std::array<int, 2> every{};
  std::array<int, 2> count{};
  unsigned irqs = 0;
  unsigned user_ticks = 0;  // calls of interrupt 1Ch
};
Chain* g_chain = nullptr;

void chain_level(int level) {
  Chain& c = *g_chain;
  if (++c.count[level] >= c.every[level]) {
    c.count[level] = 0;
    c.saved[level]();
  } else {
    outportb(0x20, 0x20);
  }
}
void chain_outer() {
  ++g_chain->irqs;
  chain_level(0);
}
void chain_inner() { chain_level(1); }
void user_tick() { ++g_chain->user_ticks; }

struct ChainCase {
  u16 count;         // 0: 65536
  int outer_every;   // the handler the program installed last
  int inner_every;   // 0: no second handler
  u32 ticks_in_10s;  // BIOS clock ticks
  double rate;       // ticks a second
};

class PitChain : public testing::TestWithParam<ChainCase> {};

TEST_P(PitChain, BiosClockRateOverTenSeconds) {
  const ChainCase& k = GetParam();
  Machine m;
  Chain chain;
  g_chain = &chain;
  setvect(0x1C, &user_tick);
  if (k.inner_every) {
    chain.saved[1] = getvect(8);
    chain.every[1] = k.inner_every;
    setvect(8, &chain_inner);
  }
  chain.saved[0] = getvect(8);
  chain.every[0] = k.outer_every;
  disable();
  setvect(8, &chain_outer);
  program(0, 3, k.count);
  const Ticks t0 = m.now();
  const u32 ticks0 = bios_ticks(m);
  const unsigned eoi0 = m.pic().eoi_count(0);
  enable();
  while (m.now() - t0 < 10 * kPitHz) peek(0x40, 0x6C);

  const u32 ticks = bios_ticks(m) - ticks0;
  EXPECT_EQ(ticks, k.ticks_in_10s);
  EXPECT_NEAR(ticks / 10.0, k.rate, 0.1);
  EXPECT_EQ(chain.user_ticks, ticks);
  // One end of interrupt per timer interrupt, whichever handler sent it.
  const u32 period = k.count ? k.count : 65536;
  EXPECT_EQ(chain.irqs, (m.now() - t0) / period);
  EXPECT_EQ(m.pic().eoi_count(0) - eoi0, chain.irqs);
  EXPECT_EQ(m.pic().spurious_eoi_count(), 0u);
  EXPECT_EQ(m.pic().isr(), 0);
  g_chain = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Rates, PitChain,
    testing::Values(ChainCase{0, 1, 0, 182, 18.2065},      // the BIOS rate
                    ChainCase{4096, 15, 0, 194, 19.42},    // every 15th of 291.3 Hz
                    ChainCase{1024, 4, 15, 194, 19.42}));  // 1165.2 Hz, every 4th, every 15th

struct PeriodCase {
  u8 mode;
  u16 count;
  u32 period;
};

class PitPeriod : public testing::TestWithParam<PeriodCase> {};

TEST_P(PitPeriod, FirstInterruptsExactlyOnePeriodApart) {
  const PeriodCase& k = GetParam();
  Machine m;
  program(0, k.mode, k.count);
  const Ticks t0 = m.now();
  const u32 ticks0 = bios_ticks(m);
  m.idle(k.period - 1);
  EXPECT_EQ(bios_ticks(m) - ticks0, 0u);
  m.idle(1);
  EXPECT_EQ(bios_ticks(m) - ticks0, 1u);
  m.idle(k.period);
  EXPECT_EQ(bios_ticks(m) - ticks0, 2u);
  EXPECT_EQ(m.now() - t0, 2u * k.period);
}

INSTANTIATE_TEST_SUITE_P(Counts, PitPeriod,
                         testing::Values(PeriodCase{2, 0, 65536}, PeriodCase{3, 0, 65536},
                                         PeriodCase{2, 4096, 4096}, PeriodCase{3, 1024, 1024},
                                         PeriodCase{2, 196, 196}, PeriodCase{3, 1001, 1001}));

TEST(Pit, NewCountRestartsThePeriod) {
  Machine m;
  program(0, 2, 10000);
  m.idle(6000);
  const u32 ticks0 = bios_ticks(m);
  outportb(0x40, u8(10000 & 0xFF));
  outportb(0x40, u8(10000 >> 8));
  const Ticks reload_at = m.now();
  m.idle(9999);  // past where the old period would have ended
  EXPECT_EQ(bios_ticks(m), ticks0);
  m.idle(1);
  EXPECT_EQ(bios_ticks(m), ticks0 + 1);
  EXPECT_EQ(m.now() - reload_at, 10000u);
}

TEST(Pit, ControlWordStopsChannel0UntilACountIsWritten) {
  Machine m;
  outportb(0x43, 0x34);
  m.idle(3 * 65536);
  EXPECT_EQ(bios_ticks(m), 0u);
  outportb(0x40, 0x00);
  outportb(0x40, 0x01);
  m.idle(256);
  EXPECT_EQ(bios_ticks(m), 1u);
}

TEST(Pit, Mode0InterruptsOnce) {
  Machine m;
  program(0, 0, 5000);
  EXPECT_FALSE(m.pit().output(0));
  m.idle(4999);
  EXPECT_EQ(bios_ticks(m), 0u);
  m.idle(1);
  EXPECT_TRUE(m.pit().output(0));
  m.idle(100000);
  EXPECT_EQ(bios_ticks(m), 1u);
}

struct LatchCase {
  u8 mode;
  u16 count;
  Ticks at;  // clocks after the count was loaded
  u16 expected;
};

class PitLatch : public testing::TestWithParam<LatchCase> {};

TEST_P(PitLatch, LatchedCountHoldsUntilRead) {
  const LatchCase& k = GetParam();
  Machine m;
  program(2, k.mode, k.count);
  outportb(0x61, 0x01);  // gate on
  const Ticks t0 = m.now();
  idle_until_call_at(m, t0, k.at);
  outportb(0x43, 0x80);  // latch channel 2
  ASSERT_EQ(m.now() - t0, k.at);
  outportb(0x43, 0x80);  // a second latch before the read changes nothing
  m.idle(333);
  u8 lo = inportb(0x42);
  m.idle(333);
  u8 hi = inportb(0x42);
  EXPECT_EQ(u16(lo | (hi << 8)), k.expected);
  // The latch is spent: the next pair reads the running counter again.
  u8 live_low = inportb(0x42);
  EXPECT_EQ(live_low, u8(m.pit().current_count(2)));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PitLatch,
    testing::Values(LatchCase{2, 1000, 300, 700},      // rate generator
                    LatchCase{2, 1000, 1300, 700},     // reloaded after one period
                    LatchCase{2, 0, 2, 65534},         // count 0 is 65536
                    LatchCase{3, 1000, 300, 400},      // square wave counts down by two
                    LatchCase{3, 1000, 700, 600},      // in the second half
                    LatchCase{0, 1000, 1300, 0xFED4},  // one-shot counts on through zero
                    LatchCase{0, 0, 10, 65526}));

TEST(Pit, SingleByteAccessModes) {
  Machine m;
  outportb(0x61, 0x01);
  outportb(0x43, 0x94);  // channel 2, low byte only, mode 2
  outportb(0x42, 200);
  EXPECT_EQ(m.pit().reload(2), 200u);
  outportb(0x43, 0xA4);  // high byte only
  outportb(0x42, 0x02);
  EXPECT_EQ(m.pit().reload(2), 0x200u);
  const Ticks t0 = m.now();
  idle_until_call_at(m, t0, 16);
  EXPECT_EQ(inportb(0x42), 0x01);  // 0x200 - 16 = 0x1F0: the high byte, every read
  EXPECT_EQ(inportb(0x42), 0x01);
}

TEST(Pit, ControlWordResetsTheByteToggle) {
  Machine m;
  program(2, 2, 0x1234);
  outportb(0x43, 0x80);
  EXPECT_EQ(inportb(0x42), 0x34);  // low byte read, the high byte is next
  outportb(0x43, 0xB4);            // reprogramming starts over with the low byte
  outportb(0x42, 0x78);
  outportb(0x42, 0x56);
  outportb(0x43, 0x80);
  EXPECT_EQ(inportb(0x42), 0x78);
  EXPECT_EQ(inportb(0x42), 0x56);
}

TEST(Pit, ReadBackLatchesStatusThenCount) {
  Machine m;
  program(2, 2, 1000);   // gate closed: the counter holds its reload value
  outportb(0x43, 0xC8);  // read-back: count and status of channel 2
  EXPECT_EQ(inportb(0x42), 0x80 | 0x30 | (2 << 1));  // output high, low/high access, mode 2
  u8 lo = inportb(0x42);
  u8 hi = inportb(0x42);
  EXPECT_EQ(u16(lo | (hi << 8)), 1000);
}

TEST(Port61, Bit5FollowsChannel2SquareWave) {
  Machine m;
  outportb(0x61, 0x03);
  EXPECT_EQ(inportb(0x61) & 0x03, 0x03);
  outportb(0x43, 0xB6);
  outportb(0x42, u8(1000 & 0xFF));
  outportb(0x42, u8(1000 >> 8));
  const Ticks t0 = m.now();
  int highs = 0, lows = 0;
  while (m.now() - t0 < 5000) {
    u8 v = inportb(0x61);
    bool expected_high = (m.now() - t0) % 1000 < 500;
    ASSERT_EQ((v & 0x20) != 0, expected_high) << "at " << m.now() - t0;
    (expected_high ? highs : lows)++;
  }
  EXPECT_GT(highs, 1000);
  EXPECT_GT(lows, 1000);
}

TEST(Port61, ClosedGateHoldsOutputHighAndReopeningRestartsTheWave) {
  Machine m;
  m.set_yield_cost(1);  // to sample the clock either side of the edge
  program(2, 3, 1000);
  outportb(0x61, 0x01);
  m.idle(600);
  EXPECT_FALSE(inportb(0x61) & 0x20);
  outportb(0x61, 0x00);
  m.idle(1000);
  EXPECT_TRUE(inportb(0x61) & 0x20);
  outportb(0x61, 0x01);
  const Ticks reopened = m.now();
  EXPECT_EQ(m.pit().speaker_drive().start, reopened);
  idle_until_call_at(m, reopened, 499);
  EXPECT_TRUE(inportb(0x61) & 0x20);
  idle_until_call_at(m, reopened, 500);
  EXPECT_FALSE(inportb(0x61) & 0x20);
}

TEST(Port61, RefreshBitToggles) {
  Machine m;
  int seen[2] = {0, 0};
  for (int i = 0; i < 100; ++i) seen[(inportb(0x61) >> 4) & 1]++;
  EXPECT_GT(seen[0], 10);
  EXPECT_GT(seen[1], 10);
}

TEST(Port61, SpeakerDriveFollowsChannel2AndGateBits) {
  Machine m;
  Pit::SpeakerDrive d = m.pit().speaker_drive();
  EXPECT_FALSE(d.gate);
  EXPECT_FALSE(d.data);
  // A tone as the game starts one: gate bits on, B6h, then the count.
  outportb(0x61, u8(inportb(0x61) | 0x03));
  outportb(0x43, 0xB6);
  outportb(0x42, u8(1193181 / 440));
  outportb(0x42, u8((1193181 / 440) >> 8));
  const Ticks loaded = m.now();
  d = m.pit().speaker_drive();
  EXPECT_TRUE(d.gate);
  EXPECT_TRUE(d.data);
  EXPECT_EQ(d.mode, 3);
  EXPECT_EQ(d.count, 1193181u / 440);
  EXPECT_EQ(d.start, loaded);
  // Bits other than the gate and data bits do not disturb the speaker.
  outportb(0x61, u8(inportb(0x61) | 0x80));
  EXPECT_EQ(m.pit().speaker_drive().start, loaded);
  outportb(0x61, u8(inportb(0x61) & ~0x03));
  d = m.pit().speaker_drive();
  EXPECT_FALSE(d.gate);
  EXPECT_FALSE(d.data);
  outportb(0x43, 0xB6);
  outportb(0x42, 0);
  outportb(0x42, 0);
  EXPECT_EQ(m.pit().speaker_drive().count, 65536u);
}

struct AudioCapture : Host {
  std::vector<std::int16_t> samples;
  void audio(std::span<const std::int16_t> s) override {
    samples.insert(samples.end(), s.begin(), s.end());
  }
};

TEST(Port61, ToneThroughThePortsReachesTheSpeakerAndStops) {
  AudioCapture host;
  MachineConfig cfg;
  cfg.host = &host;
  Machine m(cfg);
  outportb(0x61, u8(inportb(0x61) | 0x03));
  outportb(0x43, 0xB6);
  outportb(0x42, u8(1193181 / 440));
  outportb(0x42, u8((1193181 / 440) >> 8));
  const Ticks on = m.now();
  m.idle(kPitHz / 2);
  outportb(0x61, u8(inportb(0x61) & ~0x03));
  const Ticks off = m.now();
  m.idle(kPitHz / 2);
  m.mixer().flush();

  const auto tone_from = first_sample_from(on), tone_to = samples_complete(off);
  ASSERT_GE(host.samples.size(), tone_to + kAudioRate / 2 - 100);
  int crossings = 0;
  for (auto i = tone_from + 1; i < tone_to; ++i)
    if ((host.samples[i - 1] < 0) != (host.samples[i] < 0)) ++crossings;
  EXPECT_NEAR(crossings, 440, 10);  // half a second of 440 Hz
  // Silent once the coupling has settled.
  for (auto i = tone_to + kAudioRate / 5; i < host.samples.size(); ++i)
    ASSERT_LT(std::abs(host.samples[i]), 200) << "sample " << i;
}

TEST(BiosTimer, WrapsAtMidnightAndSetsTheFlag) {
  Machine m;
  m.write32(bda::kTicks, 0x1800AF);
  m.pic().raise(0);
  inportb(0x80);
  EXPECT_EQ(bios_ticks(m), 0u);
  EXPECT_EQ(m.read8(bda::kMidnight), 1);
  EXPECT_EQ(m.pic().eoi_count(0), 1u);
  m.pic().raise(0);
  inportb(0x80);
  EXPECT_EQ(bios_ticks(m), 1u);
}

TEST(BiosTimer, TimeOfDayServiceReadsAndClearsTheMidnightFlag) {
  Machine m;
  Regs r;
  r.ax = 0x0100;
  r.cx = 0x0018;
  r.dx = 0x00AF;
  int86(0x1A, r);
  m.pic().raise(0);
  inportb(0x80);
  r = Regs{};
  int86(0x1A, r);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.al(), 1);
  r = Regs{};
  int86(0x1A, r);
  EXPECT_EQ(r.al(), 0);
}

}  // namespace
}  // namespace pc

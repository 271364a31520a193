#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "pc/api.h"
#include "pc/dsp.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/mixer.h"
#include "pc/opl.h"
#include "pc/pit.h"
#include "pc/speaker.h"

namespace pc {
namespace {

struct CaptureHost : Host {
  std::vector<std::int16_t> samples;
  void audio(std::span<const std::int16_t> s) override { samples.insert(samples.end(), s.begin(), s.end()); }
};

MachineConfig with_host(Host* host) {
  MachineConfig cfg;
  cfg.host = host;
  return cfg;
}

class Sound : public ::testing::Test {
 protected:
  // Lets dt pass and hands every finished sample to the host.
  void run_for(Ticks dt) {
    m.idle(dt);
    m.mixer().flush();
  }
  // Upward zero crossings in samples [from, to) of the capture.
  int rising_crossings(std::size_t from, std::size_t to) const {
    int n = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
      if (host.samples.at(i - 1) < 0 && host.samples.at(i) >= 0) ++n;
    }
    return n;
  }
  int peak(std::size_t from, std::size_t to) const {
    int p = 0;
    for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(int(host.samples.at(i))));
    return p;
  }

  CaptureHost host;
  Machine m{with_host(&host)};
};

// --- mixer clock ---

TEST(SampleClock, SampleStartsAreExactAndCountsInvertThem) {
  EXPECT_EQ(sample_start(kAudioRate), kPitHz);
  EXPECT_EQ(sample_start(3600ull * kAudioRate), 3600 * kPitHz);  // an hour on, no drift
  for (std::uint64_t k : {1ull, 27ull, 44099ull, 44101ull, 123456789ull}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(samples_complete(sample_start(k)), k);
    EXPECT_EQ(samples_complete(sample_start(k) - 1), k - 1);
    EXPECT_EQ(first_sample_from(sample_start(k)), k);
    EXPECT_EQ(first_sample_from(sample_start(k) + 1), k + 1);
  }
}

TEST_F(Sound, SilenceWhenNothingPlays) {
  m.idle(kPitHz / 2);
  // Pushed on the way, without being asked.
  EXPECT_GE(host.samples.size(), samples_complete(m.now()) - samples_complete(Mixer::kPushPeriod));
  m.mixer().flush();
  ASSERT_EQ(host.samples.size(), samples_complete(m.now()));
  EXPECT_EQ(peak(0, host.samples.size()), 0);
}

// --- speaker ---

TEST(SpeakerWave, HighClocksByModeAndBits) {
  struct Case {
    bool gate, data;
    u8 mode;
    u32 count;
    Ticks a, b, high;
  };
  const Case cases[] = {
      {true, true, 3, 4, 0, 4, 2},      // square wave: half of each period
      {true, true, 3, 5, 0, 5, 3},      // odd count: the high half is the longer
      {true, true, 3, 4, 1, 9, 4},      // across period boundaries
      {true, true, 2, 4, 0, 8, 6},      // rate generator: one low clock a period
      {true, true, 0, 10, 0, 15, 5},    // one-shot: high from terminal count
      {true, false, 3, 4, 0, 8, 0},     // data bit off: silent
      {false, true, 3, 4, 0, 8, 8},     // gate off: the data bit's level
      {true, true, 3, 0, 0, 65536, 32768},  // count 0 is 65536
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " count " << c.count);
    Pit::SpeakerDrive d{c.gate, c.data, c.mode, c.count, 100};
    EXPECT_EQ(Speaker::high_ticks(d, 100 + c.a, 100 + c.b), c.high);
  }
}

TEST_F(Sound, SpeakerSquareWaveOfCount1193Is1000Hz) {
  m.speaker().set_drive(m.now(), Pit::SpeakerDrive{true, true, 3, 1193, m.now()});
  run_for(kPitHz + kPitHz / 10);
  std::size_t from = kAudioRate / 10;  // once the coupling has settled
  int hz = rising_crossings(from, from + kAudioRate);
  EXPECT_NEAR(hz, 1000, 10);
  EXPECT_GT(peak(from, from + kAudioRate), Speaker::kAmplitude / 3);
  EXPECT_LT(peak(0, host.samples.size()), 32767);
}

TEST_F(Sound, SpeakerDataBitByHandLandsAtItsTime) {
  Ticks on = m.now() + 1000;
  Ticks off = on + 3000;
  m.speaker().set_drive(on, Pit::SpeakerDrive{false, true, 3, 1193, 0});
  m.speaker().set_drive(off, Pit::SpeakerDrive{false, false, 3, 1193, 0});
  run_for(10000);
  std::uint64_t first = samples_complete(on);
  std::uint64_t last = samples_complete(off);
  EXPECT_EQ(host.samples.at(first - 1), 0);
  EXPECT_GT(host.samples.at(first), 0);  // the part of the sample after the edge
  EXPECT_NEAR(host.samples.at(first + 1), Speaker::kAmplitude, Speaker::kAmplitude / 50);
  EXPECT_GT(host.samples.at(last - 1), Speaker::kAmplitude * 8 / 10);  // held, slowly coupling away
  EXPECT_LT(host.samples.at(last + 1), 0);  // the coupling swings back below the rest level
}

// A tone the way programs start one: both bits of port 61h, channel 2 in mode 3, the count.
void speaker_tone(u16 count) {
  outportb(0x61, u8(inportb(0x61) | 0x03));
  outportb(0x43, 0xB6);
  outportb(0x42, u8(count));
  outportb(0x42, u8(count >> 8));
}

TEST_F(Sound, SpeakerToneThroughTheTimerHasItsPitch) {
  struct Case {
    u16 count;
    double hz;
  };
  for (const Case& c : {Case{1193, 1000.0}, Case{2712, 440.0}, Case{9121, 130.8}}) {
    SCOPED_TRACE(c.count);
    host.samples.clear();
    speaker_tone(c.count);
    run_for(kPitHz + kPitHz / 10);
    std::size_t from = kAudioRate / 10;
    EXPECT_NEAR(rising_crossings(from, from + kAudioRate), c.hz, c.hz / 100);
    outportb(0x61, u8(inportb(0x61) & ~0x03));
    run_for(kPitHz / 2);
  }
  // Off, the coupling settles back to silence.
  std::size_t tail = host.samples.size();
  run_for(kPitHz / 10);
  EXPECT_EQ(peak(tail, host.samples.size()), 0);
}

TEST_F(Sound, SpeakerDataBitThroughPort61WithGateOff) {
  m.idle(1000);
  outportb(0x61, u8((inportb(0x61) & ~0x03) | 0x02));
  Ticks on = m.now();
  m.idle(2000);
  outportb(0x61, u8(inportb(0x61) & ~0x03));
  Ticks off = m.now();
  run_for(2000);
  EXPECT_EQ(host.samples.at(samples_complete(on) - 1), 0);
  EXPECT_GT(host.samples.at(samples_complete(on) + 1), Speaker::kAmplitude * 9 / 10);
  EXPECT_GT(host.samples.at(samples_complete(off) - 1), Speaker::kAmplitude * 9 / 10);
  EXPECT_LT(host.samples.at(samples_complete(off) + 1), 0);
}

// --- DSP ---

void dsp_write(u8 value) {
  while (inportb(Dsp::kWritePort) & 0x80) {
  }
  outportb(Dsp::kWritePort, value);
}

u8 dsp_read() {
  for (int i = 0; i < 1000; ++i) {
    if (inportb(Dsp::kReadStatusPort) & 0x80) return inportb(Dsp::kReadPort);
  }
  return 0;
}

void dsp_reset() {
  outportb(Dsp::kResetPort, 1);
  outportb(Dsp::kResetPort, 0);
}

TEST_F(Sound, DspResetAnswersAAAndCommandsAnswer) {
  EXPECT_EQ(inportb(Dsp::kReadStatusPort) & 0x80, 0);  // nothing to read yet
  dsp_reset();
  EXPECT_NE(inportb(Dsp::kReadStatusPort) & 0x80, 0);
  EXPECT_EQ(inportb(Dsp::kReadPort), 0xAA);
  EXPECT_EQ(inportb(Dsp::kReadStatusPort) & 0x80, 0);

  dsp_write(0x05);  // unknown: ignored, and the next byte is a command again
  dsp_write(0xE1);
  EXPECT_EQ(dsp_read(), 2);
  EXPECT_EQ(dsp_read(), 1);
  dsp_write(0xE0);
  dsp_write(0x5A);
  EXPECT_EQ(dsp_read(), 0xA5);
  dsp_write(0xD8);
  EXPECT_EQ(dsp_read(), 0x00);  // the speaker is off after a reset
  dsp_write(0xD1);
  dsp_write(0xD8);
  EXPECT_EQ(dsp_read(), 0xFF);
}

TEST_F(Sound, DspResetDropsHalfSentCommandAndSilences) {
  dsp_reset();
  dsp_write(0xD1);
  dsp_write(0x10);
  dsp_write(0xF0);
  dsp_write(0x10);  // the data byte never comes
  dsp_reset();
  EXPECT_EQ(dsp_read(), 0xAA);
  EXPECT_EQ(m.dsp().dac(), 0x80);
  EXPECT_FALSE(m.dsp().speaker_on());
  dsp_write(0xE1);  // a command again, not the missing data byte
  EXPECT_EQ(dsp_read(), 2);
  EXPECT_EQ(m.dsp().direct_bytes(), 1u);
}

TEST_F(Sound, DspBusyBrieflyAfterEachWrite) {
  dsp_reset();
  EXPECT_EQ(inportb(Dsp::kWritePort) & 0x80, 0);
  outportb(Dsp::kWritePort, 0xD1);
  EXPECT_NE(inportb(Dsp::kWritePort) & 0x80, 0);
  m.idle(ticks_from_us(10));
  EXPECT_EQ(inportb(Dsp::kWritePort) & 0x80, 0);
  m.dsp().hold_busy(m.now() + 100);
  EXPECT_NE(inportb(Dsp::kWritePort) & 0x80, 0);
}

// Plays `count` bytes by direct output, one every `period` clocks, then silence.
void play_direct(Machine& m, int count, Ticks period, u8 a, u8 b) {
  Ticks t0 = m.now() + 10;
  for (int i = 0; i <= count; ++i) {
    Ticks due = t0 + Ticks(i) * period;
    if (m.now() < due) m.idle(due - m.now());
    dsp_write(0x10);
    dsp_write(i == count ? 0x80 : (i % 2 ? a : b));
  }
}

TEST_F(Sound, DspBytesAt6250HzLastOneSecond) {
  dsp_reset();
  dsp_write(0xD1);
  play_direct(m, 6250, 191, 0xC0, 0xE0);
  run_for(kPitHz / 10);
  EXPECT_EQ(m.dsp().direct_bytes(), 6251u);
  auto nonzero = [](std::int16_t v) { return v != 0; };
  auto first = std::find_if(host.samples.begin(), host.samples.end(), nonzero);
  auto last = std::find_if(host.samples.rbegin(), host.samples.rend(), nonzero);
  ASSERT_NE(first, host.samples.end());
  long length = long(host.samples.rend() - last) - long(first - host.samples.begin());
  double expected = 6250.0 * 191 * kAudioRate / double(kPitHz);  // 1.0005 s
  EXPECT_NEAR(double(length), expected, 2.0);
  EXPECT_NEAR(double(length), kAudioRate, kAudioRate / 1000.0);
  // Inside, every sample holds one of the two levels.
  std::int16_t mid = first[kAudioRate / 2];
  EXPECT_TRUE(mid == 0x40 * Dsp::kScale || mid == 0x60 * Dsp::kScale) << mid;
}

TEST_F(Sound, DspByteSoundsFromItsWriteUntilTheNext) {
  dsp_reset();
  dsp_write(0xD1);
  m.idle(1000);
  dsp_write(0x10);
  outportb(Dsp::kWritePort, 0xFF);
  Ticks on = m.now();
  m.idle(5000);
  dsp_write(0x10);
  outportb(Dsp::kWritePort, 0x80);
  Ticks off = m.now();
  run_for(1000);
  const int full = 0x7F * Dsp::kScale;
  std::uint64_t k = samples_complete(on);
  EXPECT_EQ(host.samples.at(k - 1), 0);
  // The sample the write falls in holds the level for the part of it after the write.
  Ticks part = sample_start(k + 1) - on;
  EXPECT_EQ(host.samples.at(k), full * std::int64_t(part) / std::int64_t(sample_start(k + 1) - sample_start(k)));
  EXPECT_EQ(host.samples.at(k + 1), full);
  EXPECT_EQ(host.samples.at(samples_complete(off) - 1), full);
  EXPECT_EQ(host.samples.at(samples_complete(off) + 1), 0);
  EXPECT_LT(peak(0, host.samples.size()), 32767);
}

TEST_F(Sound, DspSilentWhileSpeakerOff) {
  dsp_reset();
  dsp_write(0xD3);
  play_direct(m, 500, 191, 0x00, 0xFF);
  run_for(1000);
  EXPECT_EQ(m.dsp().direct_bytes(), 501u);
  EXPECT_EQ(peak(0, host.samples.size()), 0);
}

// --- FM chip ---

void opl_write(u16 base, u8 reg, u8 value) {
  outportb(base, reg);
  outportb(u16(base + 1), value);
}

// A sine tone on channel 0 at full level, held while the key is down.
void opl_tone(u16 fnum, u8 block) {
  const u16 b = Opl::kAddressPort;
  opl_write(b, 0x01, 0x20);
  opl_write(b, 0x20, 0x21);  // modulator: sustained, multiple 1
  opl_write(b, 0x23, 0x21);  // carrier
  opl_write(b, 0x40, 0x3F);  // modulator silent: a plain sine
  opl_write(b, 0x43, 0x00);
  opl_write(b, 0x60, 0xF0);
  opl_write(b, 0x63, 0xF0);
  opl_write(b, 0x80, 0x0F);
  opl_write(b, 0x83, 0x0F);
  opl_write(b, 0xC0, 0x01);
  opl_write(b, 0xA0, u8(fnum));
  opl_write(b, 0xB0, u8(0x20 | (block << 2) | (fnum >> 8)));
}

TEST_F(Sound, OplNoteSoundsAtItsPitch) {
  struct Case {
    u16 fnum;
    u8 block;
  };
  // A-440, the A an octave up, and a low C sharp.
  for (const Case& c : {Case{580, 4}, Case{580, 5}, Case{0x16B, 3}}) {
    double hz_expected = c.fnum * 49716.0 / double(1 << (20 - c.block));
    SCOPED_TRACE(hz_expected);
    host.samples.clear();
    opl_tone(c.fnum, c.block);
    run_for(kPitHz + kPitHz / 10);
    std::size_t from = kAudioRate / 20;
    int hz = rising_crossings(from, from + kAudioRate);
    EXPECT_NEAR(hz, hz_expected, hz_expected / 100);
    EXPECT_GT(peak(from, from + kAudioRate), 4000);
    EXPECT_LT(peak(0, host.samples.size()), 32767);
    opl_write(Opl::kAddressPort, 0xB0, 0);  // key off
    run_for(kPitHz / 10);
  }
}

TEST_F(Sound, OplKeyOnLandsAtItsTime) {
  opl_tone(580, 4);
  opl_write(Opl::kAddressPort, 0xB0, 0);  // key off again before anything is heard
  run_for(kPitHz / 2);
  host.samples.clear();
  std::uint64_t base = m.mixer().samples_out();
  m.idle(12345);
  outportb(Opl::kAddressPort, 0xB0);
  outportb(Opl::kDataPort, u8(0x20 | (4 << 2) | (580 >> 8)));
  Ticks on = m.now();
  run_for(kPitHz / 100);
  std::uint64_t k = first_sample_from(on) - base;
  ASSERT_LT(k + 4, host.samples.size());
  EXPECT_EQ(peak(0, k), 0);
  EXPECT_GT(peak(k, k + 4), 0);
}

struct TimerCase {
  u16 base;
  u8 preset_reg;
  u8 start_bits;  // register 04h
  Ticks wait;
  u8 expected;
};

class OplTimers : public Sound, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(OplTimers, DetectionSequenceReadsExpectedStatus) {
  const TimerCase& c = GetParam();
  opl_write(c.base, 0x04, 0x60);  // mask both timers
  opl_write(c.base, 0x04, 0x80);  // reset the flags
  EXPECT_EQ(inportb(c.base) & 0xE0, 0x00);
  opl_write(c.base, c.preset_reg, 0xFF);
  opl_write(c.base, 0x04, c.start_bits);
  m.idle(c.wait);
  EXPECT_EQ(inportb(c.base) & 0xE0, c.expected);
  opl_write(c.base, 0x04, 0x60);
  opl_write(c.base, 0x04, 0x80);
  EXPECT_EQ(inportb(c.base) & 0xE0, 0x00);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, OplTimers,
    ::testing::Values(TimerCase{0x388, 0x02, 0x21, ticks_from_us(100), 0xC0},  // timer 1 overflowed
                      TimerCase{0x228, 0x02, 0x21, ticks_from_us(100), 0xC0},  // the card's ports
                      TimerCase{0x388, 0x02, 0x21, ticks_from_us(60), 0x00},   // not yet
                      TimerCase{0x388, 0x02, 0x61, ticks_from_us(100), 0x00},  // masked
                      TimerCase{0x388, 0x03, 0x42, ticks_from_us(300), 0x00},  // timer 2: 320 us
                      TimerCase{0x388, 0x03, 0x42, ticks_from_us(340), 0xA0}));

TEST_F(Sound, OplTimerKeepsRunningAndReloadsItsPreset) {
  const u16 b = Opl::kAddressPort;
  opl_write(b, 0x02, 0x00);  // 256 steps: 20.48 ms
  opl_write(b, 0x04, 0x01);
  m.idle(ticks_from_ms(20));
  EXPECT_EQ(inportb(b) & 0xE0, 0x00);
  m.idle(ticks_from_ms(1));
  EXPECT_EQ(inportb(b) & 0xE0, 0xC0);
  opl_write(b, 0x04, 0x80);
  EXPECT_EQ(inportb(b) & 0xE0, 0x00);
  m.idle(ticks_from_ms(20));  // the second overflow, 40.96 ms from the start
  EXPECT_EQ(inportb(b) & 0xE0, 0xC0);
}

// --- a host that does not listen ---

struct DeafHost : Host {
  int calls = 0;
  bool wants_audio() const override { return false; }
  void audio(std::span<const std::int16_t>) override { ++calls; }
};

TEST(SoundUnheard, NothingIsMixedForAHostThatDoesNotListen) {
  DeafHost host;
  Machine m(with_host(&host));
  speaker_tone(1193);
  opl_tone(580, 4);
  m.idle(kPitHz);
  m.mixer().flush();
  EXPECT_EQ(host.calls, 0);
  // The stream still keeps time with the machine.
  EXPECT_EQ(m.mixer().samples_out(), samples_complete(m.now()));
}

}  // namespace
}  // namespace pc

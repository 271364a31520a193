// Sound devices at rest: silence is handed over as such, and resting changes no sample.
#include <adplug/emuopl.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <span>
#include <vector>

#include "pc/api.h"
#include "pc/dsp.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/mixer.h"
#include "pc/opl.h"

namespace pc {
namespace {

// Keeps every sample, and counts those that came as silence.
struct RestHost : Host {
  std::vector<std::int16_t> samples;
  std::size_t silent = 0;
  void audio(std::span<const std::int16_t> s) override { samples.insert(samples.end(), s.begin(), s.end()); }
  void silence(std::size_t n) override {
    samples.insert(samples.end(), n, 0);
    silent += n;
  }
};

MachineConfig with_host(Host* host) {
  MachineConfig cfg;
  cfg.host = host;
  return cfg;
}

void opl_write(u8 reg, u8 value) {
  outportb(Opl::kAddressPort, reg);
  outportb(Opl::kDataPort, value);
}

void run_until(Machine& m, Ticks t) {
  if (m.now() < t) m.idle(t - m.now());
}

struct Write {
  int ms;
  u8 reg, value;
};

// A note with deep vibrato and tremolo that dies away, the depths turned down while nothing
// sounds, and the note again: its vibrato and tremolo carry on from where the clocks are.
const Write kSong[] = {
    {0, 0x01, 0x20},   {0, 0xBD, 0xC0},   {0, 0x20, 0xE1},   {0, 0x23, 0xE1}, {0, 0x40, 0x10},
    {0, 0x43, 0x00},   {0, 0x60, 0xF4},   {0, 0x63, 0xF4},   {0, 0x80, 0x0F}, {0, 0x83, 0x0F},
    {0, 0xC0, 0x06},   {0, 0xA0, 0x44},   {0, 0xB0, 0x3A},   {150, 0xB0, 0x1A}, {450, 0xBD, 0x40},
    {700, 0xB0, 0x3A}, {1300, 0xB0, 0x1A},
};
constexpr int kSongEndMs = 1600;

TEST(SoundAtRest, FmChipGivesTheSamplesOfSynthesisThatNeverStopped) {
  RestHost host;
  Machine m(with_host(&host));
  std::vector<Ticks> written;  // when each write reached the chip
  for (const Write& w : kSong) {
    run_until(m, ticks_from_ms(w.ms));
    opl_write(w.reg, w.value);
    written.push_back(m.now());
  }
  run_until(m, ticks_from_ms(kSongEndMs));
  m.mixer().flush();

  // The emulator itself, synthesising all along from the first write on (nothing sounds before).
  CEmuopl chip(kAudioRate, true, false);
  chip.init();
  std::vector<std::int16_t> expected(first_sample_from(written.front()), 0);
  auto synthesise_to = [&](std::uint64_t end) {
    std::vector<short> out(end - expected.size());
    chip.update(out.data(), int(out.size()));
    for (short s : out) expected.push_back(std::int16_t(s * Opl::kGain));
  };
  for (std::size_t i = 0; i < std::size(kSong); ++i) {
    synthesise_to(first_sample_from(written[i]));
    chip.write(kSong[i].reg, kSong[i].value);
  }
  synthesise_to(host.samples.size());

  EXPECT_GT(host.silent, std::size_t(kAudioRate / 4)) << "the chip never rested";
  ASSERT_EQ(host.samples.size(), expected.size());
  std::size_t first_difference = 0;
  while (first_difference < expected.size() && host.samples[first_difference] == expected[first_difference])
    ++first_difference;
  EXPECT_EQ(first_difference, expected.size()) << "at " << first_difference * 1000 / kAudioRate << " ms";
}

struct RestCase {
  const char* name;
  std::function<void(Machine&)> play;  // starts something, and stops it 100 ms later
};

void dsp_byte(u8 value) {
  outportb(Dsp::kWritePort, 0x10);
  outportb(Dsp::kWritePort, value);
}

const RestCase kRestCases[] = {
    {"speaker tone",
     [](Machine& m) {
       outportb(0x43, 0xB6);
       outportb(0x42, 0xA9);
       outportb(0x42, 0x04);
       outportb(0x61, u8(inportb(0x61) | 0x03));
       m.idle(ticks_from_ms(100));
       outportb(0x61, u8(inportb(0x61) & ~0x03));
     }},
    {"speaker cone held out", [](Machine& m) {
       outportb(0x61, u8((inportb(0x61) & ~0x03) | 0x02));
       m.idle(ticks_from_ms(100));
     }},
    {"DSP level",
     [](Machine& m) {
       outportb(Dsp::kWritePort, 0xD1);
       dsp_byte(0xC0);
       m.idle(ticks_from_ms(100));
       dsp_byte(0x80);
     }},
    {"FM note",
     [](Machine& m) {
       for (const Write& w : kSong) {
         if (w.ms > 0) break;
         opl_write(w.reg, w.value);
       }
       m.idle(ticks_from_ms(100));
       opl_write(0xB0, 0x1A);
     }},
};

TEST(SoundAtRest, DevicesThatFallSilentHandOverSilence) {
  for (const RestCase& c : kRestCases) {
    SCOPED_TRACE(c.name);
    RestHost host;
    Machine m(with_host(&host));
    m.idle(ticks_from_ms(50));
    m.mixer().flush();
    EXPECT_EQ(host.silent, host.samples.size()) << "before anything plays";
    const std::size_t silent_before = host.silent;
    c.play(m);
    m.mixer().flush();
    EXPECT_EQ(host.silent, silent_before) << "what sounds is not silence";
    // The speaker's coupling takes longest to settle.
    m.idle(ticks_from_ms(600));
    m.mixer().flush();
    const std::size_t settled = host.samples.size();
    const std::size_t silent_settled = host.silent;
    // Timer channel 2 programmed while the cone stands still moves nothing.
    for (u16 count : {1193, 2712, 9121}) {
      outportb(0x43, 0xB6);
      outportb(0x42, u8(count));
      outportb(0x42, u8(count >> 8));
      m.idle(ticks_from_ms(10));
    }
    m.mixer().flush();
    EXPECT_EQ(host.silent - silent_settled, host.samples.size() - settled);
    for (std::size_t i = settled; i < host.samples.size(); ++i) ASSERT_EQ(host.samples[i], 0) << i;
  }
}

}  // namespace
}  // namespace pc

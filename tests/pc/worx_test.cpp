// The WORX toolkit on the emulated card: its timer and clock, detection, voice blocks on the
// DSP, and Creative Music File songs on the FM chip.
#include "pc/worx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pc/api.h"
#include "pc/bda.h"
#include "pc/cmf.h"
#include "pc/dos.h"
#include "pc/dsp.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/mixer.h"
#include "pc/opl.h"
#include "pc/pic.h"
#include "pc/pit.h"

namespace pc {
namespace {

using Bytes = std::vector<u8>;

struct CaptureHost : Host {
  std::vector<std::int16_t> samples;
  void audio(std::span<const std::int16_t> s) override { samples.insert(samples.end(), s.begin(), s.end()); }
};

u32 bios_ticks(Machine& m) { return m.read32(bda::kTicks); }

// A song file: version 1.1 header, one plain instrument, the music data.
Bytes song_image(u16 ticks_per_second, const Bytes& music) {
  Bytes f(0x28, 0);
  f[0] = 'C', f[1] = 'T', f[2] = 'M', f[3] = 'F';
  f[4] = 0x01, f[5] = 0x01;
  f[6] = 0x28;           // instruments
  f[8] = 0x28 + 16;      // music
  f[0x0C] = u8(ticks_per_second), f[0x0D] = u8(ticks_per_second >> 8);
  f[0x24] = 1;
  const Bytes instrument = {0x01, 0x01, 0x10, 0x00, 0xF0, 0xF0, 0x77, 0x77, 0, 0, 0x06, 0, 0, 0, 0, 0};
  f.insert(f.end(), instrument.begin(), instrument.end());
  f.insert(f.end(), music.begin(), music.end());
  return f;
}

// Two notes a pass: on at ticks 1 and 25, off at 13 and 37; the pass ends at tick 48.
const Bytes kTwoNotes = {1,  0xC0, 0,    0,  0x90, 60,   100, 12,   0x80, 60, 0,    12,
                         0x90, 64, 100,  12, 0x80, 64,   0,   11,   0xFF, 0x2F, 0};

Bytes file_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Each channel's key and frequency as the chip holds them.
std::vector<int> chip_notes(Machine& m) {
  std::vector<int> notes;
  for (u8 ch = 0; ch < 9; ++ch) notes.push_back(m.opl().reg(u8(0xA0 + ch)) | (m.opl().reg(u8(0xB0 + ch)) & 0x3F) << 8);
  return notes;
}

// Times (in timer clocks after now) at which a note started on one of the chip's channels (its
// key went down, or its frequency changed while down), polled every quarter of a millisecond
// for `span` clocks.
std::vector<Ticks> key_ons(Machine& m, Ticks span) {
  std::vector<Ticks> out;
  const Ticks from = m.now();
  std::vector<int> was = chip_notes(m);
  while (m.now() - from < span) {
    m.idle(kPitHz / 4000);
    const std::vector<int> now = chip_notes(m);
    for (std::size_t ch = 0; ch < now.size(); ++ch) {
      if ((now[ch] & 0x2000) && now[ch] != was[ch]) {
        out.push_back(m.now() - from);
        break;
      }
    }
    was = now;
  }
  return out;
}

class Worx : public ::testing::Test {
 protected:
  ~Worx() override { CloseWorx(); }
  double rms(std::size_t from, std::size_t to) {
    m.mixer().flush();
    double s = 0;
    for (std::size_t i = from; i < to && i < host.samples.size(); ++i) s += double(host.samples[i]) * host.samples[i];
    return std::sqrt(s / double(std::max<std::size_t>(1, to - from)));
  }
  CaptureHost host;
  Machine m{[this] {
    MachineConfig c;
    c.host = &host;
    return c;
  }()};
};

// --- timer and clock ---

TEST_F(Worx, StartRunsItsTimerAt4096AndTheClockAt19_4) {
  const Isr bios = m.vector(8);
  StartWorx();
  EXPECT_EQ(m.pit().reload(0), 4096u);
  EXPECT_EQ(worx_status().chain_every, 15);
  EXPECT_EQ(m.vector(8), worx_timer_handler());
  m.idle(10 * kPitHz);
  // 1193182 / 4096 / 15 = 19.42 clock ticks a second.
  EXPECT_NEAR(bios_ticks(m), 194, 1);
  // Every tick is acknowledged exactly once: by the toolkit or by the BIOS handler it calls.
  EXPECT_NEAR(m.pic().eoi_count(0), 2913, 1);

  CloseWorx();
  EXPECT_EQ(m.vector(8), bios);
  EXPECT_EQ(m.pit().reload(0), 65536u);
  const u32 before = bios_ticks(m);
  m.idle(10 * kPitHz);
  EXPECT_NEAR(bios_ticks(m) - before, 182, 1);
}

TEST_F(Worx, ASongSetsTheTimerToItsTempoAndTheClockFollows) {
  StartWorx();
  SetLoopMode(1);
  ASSERT_EQ(PlayCMFBlock(song_image(96, kTwoNotes)), 1);
  EXPECT_EQ(m.pit().reload(0), 12428u);  // 1193180 / 96
  EXPECT_EQ(worx_status().chain_every, 5);
  const u32 before = bios_ticks(m);
  m.idle(10 * kPitHz);
  // 96.006 toolkit ticks a second, every fifth to the clock: 19.2 a second.
  EXPECT_NEAR(bios_ticks(m) - before, 192, 1);
  StopSequence();
  EXPECT_EQ(m.pit().reload(0), 4096u);
  EXPECT_FALSE(worx_status().song_playing);
}

// --- detection ---

TEST(WorxDetect, TheCardAnswersWhatItHas) {
  struct Case {
    bool opl, dsp;
  };
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::to_string(c.opl) + std::to_string(c.dsp));
    MachineConfig cfg;
    cfg.opl_present = c.opl;
    cfg.dsp_present = c.dsp;
    Machine m(cfg);
    EXPECT_EQ(AdlibDetect() != 0, c.opl);
    EXPECT_EQ(DSPReset() != 0, c.dsp);
    EXPECT_EQ(m.dsp().speaker_on(), c.dsp);
  }
}

// --- voice blocks ---

// A voice block as the game builds it: the 32-byte header, then `bytes` sound bytes.
Bytes voice_block(const Bytes& bytes, u8 time_constant) {
  Bytes b = {'C', 'r', 'e', 'a', 't', 'i', 'v', 'e', ' ', 'V', 'o', 'i', 'c', 'e', ' ', 'F',
             'i', 'l', 'e', 0x1A, 0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11, 0x01};
  b.push_back(u8(bytes.size()));
  b.push_back(u8(bytes.size() >> 8));
  b.push_back(0);
  b.push_back(time_constant);
  b.push_back(0);
  b.insert(b.end(), bytes.begin(), bytes.end());
  return b;
}

// A square wave of `period` bytes, `count` bytes long.
Bytes square(std::size_t count, std::size_t period) {
  Bytes b(count);
  for (std::size_t i = 0; i < count; ++i) b[i] = (i % period) < period / 2 ? 0xC0 : 0x40;
  return b;
}

TEST_F(Worx, AVoiceBlockPlaysOnceAtTheRateOfItsTimeConstant) {
  ASSERT_EQ(DSPReset(), 1);
  // 625 bytes at 6250 a second: 100 ms of a 625 Hz square wave.
  const Bytes block = voice_block(square(625, 10), 0x60);
  m.mixer().flush();
  const std::size_t start = host.samples.size();
  PlayVOCBlock(block, 127);
  EXPECT_EQ(VOCPlaying(), 1);
  m.idle(ticks_from_ms(99));
  EXPECT_EQ(VOCPlaying(), 1);
  m.idle(ticks_from_ms(2));
  EXPECT_EQ(VOCPlaying(), 0);
  m.idle(ticks_from_ms(100));
  m.mixer().flush();
  EXPECT_EQ(m.dsp().dma_bytes(), 625u);
  // The tone: 62 or 63 rising edges in its 100 ms, silence after it.
  int edges = 0;
  for (std::size_t i = start + 1; i < start + 4410; ++i)
    edges += host.samples[i - 1] <= 0 && host.samples[i] > 0;
  EXPECT_NEAR(edges, 62, 1);
  EXPECT_GT(rms(start, start + 4410), 3000);
  EXPECT_EQ(rms(start + 4500, start + 8800), 0);
}

TEST_F(Worx, ANewBlockReplacesTheOneThatPlays) {
  ASSERT_EQ(DSPReset(), 1);
  PlayVOCBlock(voice_block(square(6000, 10), 0x60), 127);  // almost a second
  m.idle(ticks_from_ms(100));
  PlayVOCBlock(voice_block(square(625, 10), 0x60), 127);  // 100 ms
  m.idle(ticks_from_ms(101));
  EXPECT_EQ(VOCPlaying(), 0);
  EXPECT_EQ(m.dsp().dma_bytes(), 6625u);  // counted as started
}

TEST_F(Worx, ABlockThatIsNotSoundDataPlaysNothing) {
  ASSERT_EQ(DSPReset(), 1);
  Bytes block = voice_block(square(100, 10), 0x60);
  for (auto change : {std::pair<std::size_t, u8>{26, 2}, {31, 4}, {20, 0xF0}}) {
    Bytes b = block;
    b[change.first] = change.second;  // block type, pack method, first block's offset
    PlayVOCBlock(b, 127);
    EXPECT_EQ(VOCPlaying(), 0);
  }
  PlayVOCBlock(std::span<const u8>(block.data(), 10), 127);
  EXPECT_EQ(m.dsp().dma_bytes(), 0u);
}

// --- files ---

TEST(WorxFiles, GetSequenceReadsTheWholeFileOrNothing) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "worx_get_sequence";
  fs::create_directories(dir);
  Bytes big(70000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = u8(i * 7);
  std::ofstream(dir / "big.ddt", std::ios::binary).write(reinterpret_cast<const char*>(big.data()), std::streamsize(big.size()));
  MachineConfig cfg;
  cfg.drive = dir;
  Machine m(cfg);
  const u32 free_before = dos_free_memory();
  std::span<u8> got = GetSequence("BIG.DDT");
  ASSERT_EQ(got.size(), big.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), big.begin()));
  EXPECT_LT(dos_free_memory(), free_before);
  dos_free(got.data());
  EXPECT_EQ(dos_free_memory(), free_before);
  EXPECT_TRUE(GetSequence("missing.ddt").empty());
  fs::remove_all(dir);
}

// --- songs ---

TEST_F(Worx, ASongsNotesReachTheChipAtItsTempoAndItLoops) {
  StartWorx();
  SetLoopMode(1);
  ASSERT_EQ(PlayCMFBlock(song_image(96, kTwoNotes)), 1);
  // One song tick is 12428 timer clocks; the notes start at ticks 1 and 25 of every pass of 48.
  const std::vector<Ticks> ons = key_ons(m, 6 * 48 * 12428);
  std::vector<Ticks> expected;
  for (int pass = 0; pass < 6; ++pass)
    for (int tick : {1, 25}) expected.push_back(Ticks(pass * 48 + tick) * 12428);
  ASSERT_EQ(ons.size(), expected.size());
  for (std::size_t i = 0; i < ons.size(); ++i) EXPECT_NEAR(double(ons[i]), double(expected[i]), kPitHz / 2000.0);
  EXPECT_GT(rms(0, host.samples.size()), 500);
}

TEST_F(Worx, WithoutLoopModeASongStopsAtItsEnd) {
  StartWorx();
  SetLoopMode(0);
  ASSERT_EQ(PlayCMFBlock(song_image(96, kTwoNotes)), 1);
  EXPECT_EQ(key_ons(m, 3 * 48 * 12428).size(), 2u);
  EXPECT_FALSE(worx_status().song_playing);
  EXPECT_EQ(m.pit().reload(0), 4096u);
}

TEST_F(Worx, TheSampleSongsPlayAndTheDamagedOnesAreRefused) {
  const std::filesystem::path dir = std::filesystem::path(TEST_SOURCE_DIR) / "tests" / "data" / "cmf";
  struct Case {
    const char* file;
    bool plays;
  };
  StartWorx();
  SetLoopMode(1);
  for (Case c : {Case{"SNDTRACK.CMF", true}, Case{"michaeld.cmf", true}, Case{"i-100_12.cmf", false},
                 Case{"i-100_13.cmf", false}}) {
    SCOPED_TRACE(c.file);
    const Bytes song = file_bytes(dir / c.file);
    ASSERT_FALSE(song.empty());
    m.mixer().flush();
    const std::size_t start = host.samples.size();
    EXPECT_EQ(PlayCMFBlock(song) != 0, c.plays);
    EXPECT_EQ(m.pit().reload(0), c.plays ? 12428u : 4096u);  // both songs: 96 ticks a second
    const std::size_t notes = key_ons(m, 5 * kPitHz).size();
    if (c.plays) {
      EXPECT_GT(notes, 10u);
      EXPECT_GT(rms(start, host.samples.size()), 500);
    } else {
      EXPECT_EQ(notes, 0u);
    }
    StopSequence();
    m.idle(kPitHz / 2);  // the last notes die away
  }
}

// --- the song reader ---

TEST(CmfEvents, TheMusicDataIsPutInThePlayersOneForm) {
  using std::nullopt;
  struct Case {
    const char* what;
    Bytes in;
    std::optional<Bytes> out;
  };
  const Case cases[] = {
      {"note off becomes a note on of velocity 0",
       {1, 0x90, 60, 100, 10, 0x85, 60, 64},
       Bytes{1, 0x90, 60, 100, 10, 0x95, 60, 0, 0, 0xFF, 0x2F, 0}},
      {"running status is written out",
       {1, 0x90, 60, 100, 5, 62, 100, 5, 60, 0},
       Bytes{1, 0x90, 60, 100, 5, 0x90, 62, 100, 5, 0x90, 60, 0, 0, 0xFF, 0x2F, 0}},
      {"a first delay of 0 becomes 1",
       {0, 0xC0, 3, 4, 0x90, 60, 1},
       Bytes{1, 0xC0, 3, 4, 0x90, 60, 1, 0, 0xFF, 0x2F, 0}},
      {"pressure, system exclusive and meta events are dropped, their time kept",
       {1, 0xA0, 60, 5, 3, 0xF0, 2, 1, 0xF7, 3, 0xFF, 0x01, 1, 'x', 4, 0xD0, 9, 5, 0x90, 60, 1},
       Bytes{0x10, 0x90, 60, 1, 0, 0xFF, 0x2F, 0}},
      {"the end of track ends the song; a trailing delay counts",
       {1, 0x90, 60, 1, 7, 0xFF, 0x2F, 0, 5, 0x90, 61, 1},
       Bytes{1, 0x90, 60, 1, 7, 0xFF, 0x2F, 0}},
      {"long delays keep their value",
       {0x81, 0x00, 0x90, 60, 1, 0x83, 0xFF, 0x7F},
       Bytes{0x81, 0x00, 0x90, 60, 1, 0x83, 0xFF, 0x7F, 0xFF, 0x2F, 0}},
      {"an event cut short", {1, 0x90, 60}, nullopt},
      {"a data byte of 80h or more", {1, 0xC0, 0x85, 1, 0x90, 60, 1}, nullopt},
      {"a delay of five bytes", {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}, nullopt},
      {"data before any status", {1, 60, 1}, nullopt},
      {"no time at all", {0, 0x90, 60, 100, 0, 0x80, 60, 0}, nullopt},
      {"nothing", {}, nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cmf_events(c.in), c.out);
  }
}

TEST(CmfHeader, OnlySongsThisPlayerTakesAreRead) {
  const Bytes good = song_image(96, kTwoNotes);
  EXPECT_TRUE(cmf_header(good).has_value());
  struct Case {
    const char* what;
    std::size_t at;
    u8 value;
  };
  for (Case c : {Case{"signature", 0, 'X'}, Case{"version", 4, 0x02}, Case{"instruments past the end", 7, 0x70},
                 Case{"music past the end", 9, 0x70}, Case{"no ticks", 0x0C, 0}, Case{"18 ticks a second", 0x0C, 18}}) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    b[c.at] = c.value;
    EXPECT_FALSE(cmf_header(b).has_value());
  }
  EXPECT_FALSE(cmf_header(std::span<const u8>(good.data(), 0x20)).has_value());
}

}  // namespace
}  // namespace pc

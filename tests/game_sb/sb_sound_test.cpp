// The sound interface on the Sound Blaster kit: samples sent byte by byte from the timer
// routine, the BIOS clock's rate, the music driver's cadence, songs and their repeat, the card
// scan and the speaker queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "host/wav_file.h"
#include "pc/cmf.h"
#include "pc/dos.h"
#include "pc/dsp.h"
#include "pc/opl.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/sbkit.h"
#include "sound_sb/s.h"
#include "tests/game/sound_fixture.h"

namespace rysa::test {
namespace {

// A song of one note held for `ticks` clock ticks at `rate` ticks a second (format 1.0).
Bytes tiny_song(u16 rate, u8 ticks) {
  Bytes b(0x25, 0);
  std::copy_n("CTMF", 4, b.begin());
  b[4] = 0x00, b[5] = 0x01;
  b[6] = 0x25;            // instruments
  b[8] = 0x25 + 16;       // music
  b[0x0A] = 48;
  b[0x0C] = u8(rate), b[0x0D] = u8(rate >> 8);
  b[0x24] = 1;
  const Bytes instrument = {0x01, 0x01, 0x10, 0x00, 0xF0, 0xF0, 0x77, 0x77, 0x00, 0x00, 0x06, 0, 0, 0, 0, 0};
  b.insert(b.end(), instrument.begin(), instrument.end());
  const Bytes music = {0x00, 0x90, 60, 127, ticks, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
  b.insert(b.end(), music.begin(), music.end());
  return b;
}

Bytes ramp(std::size_t count) {
  Bytes b(count);
  for (std::size_t i = 0; i < count; ++i) b[i] = u8(0x40 + (i * 5) % 0x80);
  return b;
}

// Key-on bits of the FM chip's nine channels.
int notes_on(pc::Machine& m) {
  int n = 0;
  for (int ch = 0; ch < 9; ++ch) n += (m.opl().reg(u8(0xB0 + ch)) & 0x20) != 0;
  return n;
}

class SbSound : public SoundTest {
 protected:
  SbSound() {
    for (const char* song : {"hills.ddt"}) std::filesystem::copy_file(built() / song, drive / song);
  }
  // The card as the machine has it, then the start-up as the program does it.
  void rebuild(bool fm, bool dsp) {
    machine.reset();
    pc::MachineConfig cfg;
    cfg.drive = drive;
    cfg.host = &host;
    cfg.opl_present = fm;
    cfg.dsp_present = dsp;
    machine = std::make_unique<pc::Machine>(cfg);
  }
  // The start-up as a program runs it: the card scan with both flags on (unless "/NOSND"),
  // then the set-up's answers, then snd_do.
  void begin(const Library& lib, bool digital, bool music, bool no_sound = false) {
    write_file(drive / "test.vcl", lib.file());
    vocflag = musicflag = !no_sound;
    nosnd = no_sound;
    snd_init("test.vcl");
    vocflag = s16(vocflag && digital);
    musicflag = s16(musicflag && music);
    snd_do();
  }
  Library samples() {
    Library lib;
    lib.samples[3] = ramp(600);
    lib.samples[5] = square_wave(3000, 20);
    lib.samples[23] = ramp(100);
    lib.sequences[4] = {96, 2, 0};
    return lib;
  }
};

// --- samples ---

TEST_F(SbSound, DspReceivesOneSampleBytePerTick) {
  m().dsp().log_direct(true);
  begin(samples(), true, false);
  EXPECT_EQ(xclockval, 196);
  EXPECT_EQ(xtickrate, 3136);
  EXPECT_EQ(m().pit().reload(0), 196u);
  snd_play(2, 3);
  run_ms(200);
  const auto& log = m().dsp().direct_log();
  ASSERT_EQ(log.size(), 600u);
  const Bytes want = ramp(600);
  for (std::size_t i = 0; i < log.size(); ++i) ASSERT_EQ(log[i].level, want[i]) << "byte " << i;
  // One byte a tick: 196 timer clocks apart, a little more on the tick after the timer is set
  // back to its count, and 6087.7 a second on average.
  int exact = 0;
  for (std::size_t i = 1; i < log.size(); ++i) {
    const pc::Ticks d = log[i].when - log[i - 1].when;
    EXPECT_GE(d, 196u);
    EXPECT_LE(d, 196u + 64u);
    exact += d == 196;
  }
  EXPECT_GE(exact, 540);
  const double rate = double(log.size() - 1) * pc::kPitHz / double(log.back().when - log.front().when);
  EXPECT_NEAR(rate, 6087.7, 60);
  EXPECT_EQ(xvoclen, 0);
}

TEST_F(SbSound, SampleRequests) {
  m().dsp().log_direct(true);
  begin(samples(), true, false);
  const auto& log = m().dsp().direct_log();
  // Sample n plays (the timer may already have sent a byte of it).
  auto playing = [](int n) { return xvocptr >= vocptr[n] && xvocptr + xvoclen == vocptr[n] + voclen[n]; };

  // A lower priority waits for the sample that plays; an equal one replaces it at once.
  snd_play(3, 3);
  run_ms(20);
  snd_play(2, 5);
  EXPECT_TRUE(playing(3));
  snd_play(3, 5);
  EXPECT_TRUE(playing(5));
  EXPECT_LT(xvocptr - vocptr[5], 2);
  // Once it has ended any priority starts; sound 26 plays sample 5 through the alias table.
  run_ms(600);
  ASSERT_EQ(xvoclen, 0);
  snd_play(1, 26);
  EXPECT_TRUE(playing(5));
  EXPECT_EQ(vocpri, 1);

  // Sound switched off: the sample stops where it is and goes on from that byte.
  run_ms(10);
  soundf = 0;
  const std::size_t stopped = log.size();
  const s16 left = xvoclen;
  run_ms(50);
  EXPECT_EQ(log.size(), stopped);
  EXPECT_EQ(xvoclen, left);
  soundf = 1;
  run_ms(10);
  EXPECT_GT(log.size(), stopped + 50);
  EXPECT_EQ(log[stopped].level, square_wave(3000, 20)[std::size_t(3000 - left)]);

  // No sample, nothing: numbers of 50 and more, negative ones, empty entries; the request
  // changes neither the sample that plays nor its priority.
  for (s16 sound : {50, 127, -1, 0, 49}) {
    SCOPED_TRACE(sound);
    const u8* was = xvocptr;
    snd_play(6, sound);
    EXPECT_EQ(xvocptr, was);
    EXPECT_EQ(vocpri, 1);
  }
}

TEST_F(SbSound, BusyDspDelaysTheSampleByATick) {
  m().dsp().log_direct(true);
  begin(samples(), true, false);
  snd_play(2, 23);
  run_ms(5);
  const std::size_t before = m().dsp().direct_log().size();
  // Busy through the next tick: that tick sends nothing.
  m().dsp().hold_busy(m().now() + 250);
  run_ms(5);
  const auto& log = m().dsp().direct_log();
  const auto gap = std::adjacent_find(log.begin() + long(before) - 1, log.end(),
                                      [](const auto& a, const auto& b) { return b.when - a.when > 300; });
  ASSERT_NE(gap, log.end());
  EXPECT_LT((gap + 1)->when - gap->when, 2u * 196u + 64u);
  run_ms(50);
  EXPECT_EQ(log.size(), 100u);

  // A DSP that never gets ready holds the sample, not the machine: the clock goes on.
  snd_play(2, 5);
  run_ms(1);
  m().dsp().hold_busy(m().now() + pc::kPitHz * 100);
  const s16 left = xvoclen;
  const u32 c0 = clock();
  run_ms(2000);
  EXPECT_NEAR(int(clock() - c0), 36, 2);
  EXPECT_EQ(xvoclen, left);
}

// A DSP that takes the command and then stays busy: the routine waits a bounded time and still
// sends the data byte, so the command never swallows the next tick's command.
TEST_F(SbSound, DspStuckAfterTheCommandStillGetsItsByte) {
  begin(samples(), true, false);
  std::vector<u8> written;
  bool stuck = false;
  m().map_ports(pc::Dsp::kWritePort, pc::Dsp::kWritePort, [&](u16) { return u8(stuck ? 0xFF : 0x7F); },
                [&](u16, u8 v) {
                  written.push_back(v);
                  stuck = stuck || v == 0x10;
                });
  snd_play(2, 23);
  const u32 c0 = clock();
  run_ms(1000);
  EXPECT_NEAR(int(clock() - c0), 18, 1);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], 0x10);
  EXPECT_EQ(written[1], ramp(100)[0]);
  EXPECT_EQ(xvoclen, 99);
}

// --- the clock and the music driver ---

// 100 seconds at 1193182 / 65536 ticks a second; a clock 0.5% slow would be 9 ticks short.
constexpr int kBiosTicksIn100s = 1821;

TEST_F(SbSound, BiosClockRunsAt18TicksASecond) {
  // Each time the timer's count is set again the next interrupt comes late. That happens at
  // every tick of a driver that plays a song and costs the clock up to 0.4% (`late` ticks);
  // without a song the count is never set again.
  struct Case {
    const char* name;
    bool digital, music, song, effects;
    int late;
  };
  for (Case c : {Case{"samples", true, false, false, false, 2}, Case{"speaker effects", false, false, false, true, 2},
                 Case{"song with samples", true, true, true, false, 7},
                 Case{"song with speaker effects", false, true, true, true, 7},
                 Case{"driver without a song", true, true, false, false, 2}}) {
    SCOPED_TRACE(c.name);
    rebuild(true, true);
    const pc::Isr bios = pc::getvect(8);
    begin(samples(), c.digital, c.music);
    ASSERT_EQ(vocflag, c.digital);
    ASSERT_EQ(musicflag, c.music);
    if (c.song) sb_playtune("hills.ddt");
    const std::size_t s0 = now_sample();
    const u32 c0 = clock();
    // Effects all the time, and the song started again whenever it ends, as the play loop does.
    for (int i = 0; i < 1000; ++i) {
      snd_play(3, c.digital ? 5 : 4);
      sb_update();
      run_ms(100);
    }
    EXPECT_GE(int(clock() - c0), kBiosTicksIn100s - c.late);
    EXPECT_LE(int(clock() - c0), kBiosTicksIn100s + 1);
    // Every timer interrupt is ended once: never an end with nothing in service.
    EXPECT_EQ(m().pic().spurious_eoi_count(), 0u);
    if (c.effects) {
      EXPECT_GT(rms(s0, s0 + at_ms(100)), 500);
    }
    snd_exit();
    EXPECT_EQ(pc::getvect(8), bios);
    const u32 c1 = clock();
    run_ms(100000);
    EXPECT_NEAR(int(clock() - c1), kBiosTicksIn100s, 1);
  }
}

TEST_F(SbSound, MusicDriverRunsAtTheSongsTempo) {
  // 96 ticks a second: every 4 chaining steps with samples (64 interrupts of 196 clocks), every
  // 3 without (12 interrupts of 1024 clocks).
  struct Case {
    bool digital;
    u16 musicval;
    double hz;
  };
  for (Case c : {Case{true, 12428, 95.1}, Case{false, 9321, 97.1}}) {
    SCOPED_TRACE(c.digital);
    rebuild(true, true);
    begin(samples(), c.digital, true);
    sb_playtune("hills.ddt");
    EXPECT_EQ(musicval, c.musicval);
    run_ms(100);
    const u32 t0 = pc::sbfm_ticks();
    run_ms(10000);
    EXPECT_NEAR((pc::sbfm_ticks() - t0) / 10.0, c.hz, 1.0);
    EXPECT_EQ(sb_playing(), 1);
    snd_exit();
  }
}

TEST_F(SbSound, SongEndsAndTheNextUpdateStartsItAgain) {
  write_file(drive / "tiny.cmf", tiny_song(96, 20));
  begin(samples(), true, true);
  sb_playtune("tiny.cmf");
  EXPECT_EQ(sb_playing(), 1);
  run_ms(100);
  EXPECT_EQ(notes_on(m()), 1);
  run_ms(300);
  EXPECT_EQ(sb_playing(), 0);
  EXPECT_EQ(notes_on(m()), 0);
  sb_update();
  EXPECT_EQ(sb_playing(), 1);
  run_ms(100);
  EXPECT_EQ(notes_on(m()), 1);

  // A missing song stops the one that plays, and nothing starts it again.
  sb_playtune("absent.cmf");
  EXPECT_EQ(music_buffer, nullptr);
  EXPECT_EQ(sb_playing(), 0);
  sb_update();
  run_ms(100);
  EXPECT_EQ(notes_on(m()), 0);
}

TEST_F(SbSound, TestSongsPlayThroughTheDriverOrAreRefused) {
  const std::filesystem::path cmf = std::filesystem::path(TEST_SOURCE_DIR) / "tests" / "data" / "cmf";
  write_file(drive / "notempo.cmf", tiny_song(0, 20));
  write_file(drive / "empty.cmf", {});
  begin(Library{}, true, true);
  struct Case {
    const char* file;
    bool plays;
  };
  for (Case c : {Case{"SNDTRACK.CMF", true}, Case{"michaeld.cmf", true}, Case{"i-100_12.cmf", false},
                 Case{"i-100_13.cmf", false}, Case{"notempo.cmf", false}, Case{"empty.cmf", false}}) {
    SCOPED_TRACE(c.file);
    if (std::filesystem::exists(cmf / c.file)) std::filesystem::copy_file(cmf / c.file, drive / c.file);
    const u32 free = pc::dos_free_memory();
    sb_playtune(c.file);
    EXPECT_EQ(sb_playing(), c.plays ? 1 : 0);
    // A refused song leaves no block behind (and the song before it is released).
    if (!c.plays) {
      EXPECT_EQ(music_buffer, nullptr);
      EXPECT_GE(pc::dos_free_memory(), free);
    }
    const std::size_t s0 = now_sample();
    run_ms(4000);
    const std::size_t s1 = now_sample();
    const std::vector<std::int16_t> wav(host.samples.begin() + long(s0), host.samples.begin() + long(s1));
    const std::filesystem::path out = own_test_dir("sb_songs");
    std::filesystem::create_directories(out);
    host::write_wav(out / (std::string(c.file) + ".wav"), wav);
    EXPECT_EQ(wav.size(), at_ms(4000));
    if (c.plays) {
      EXPECT_GT(rms(s0, s1), 1000);
    } else {
      EXPECT_LT(rms(s0 + at_ms(1000), s1), 50);  // the last song's notes have died away
    }
  }
}

// --- start-up ---

TEST_F(SbSound, CardScanGivesEachFlagZeroOrOne) {
  // "/SB" names the port; without it a card with only a DSP gets nothing.
  struct Case {
    bool sb_switch, fm, dsp;
    s16 vocflag, musicflag;
  };
  for (Case c : {Case{false, true, true, 1, 1}, Case{true, true, true, 1, 1}, Case{false, false, true, 0, 0},
                 Case{true, false, true, 1, 0}, Case{false, true, false, 0, 1}, Case{true, true, false, 0, 1},
                 Case{false, false, false, 0, 0}, Case{true, false, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "/SB " << c.sb_switch << " FM " << c.fm << " DSP " << c.dsp);
    rebuild(c.fm, c.dsp);
    pc::ct_io_addx = c.sb_switch ? 0x220 : 0;
    pc::ct_int_num = c.sb_switch ? 3 : 0;
    begin(samples(), true, true);
    EXPECT_EQ(vocflag, c.vocflag);
    EXPECT_EQ(musicflag, c.musicflag);
    if (c.vocflag) {
      EXPECT_EQ(pc::ct_io_addx, 0x220);
    }
    EXPECT_EQ(xclockrate, c.vocflag ? 333 : 64);
    // Digital sound turns the card's speaker on; nothing else does.
    EXPECT_EQ(m().dsp().speaker_on(), c.vocflag == 1);
    // Without digital sound the speaker sequences are loaded.
    EXPECT_EQ(soundmac[4] != nullptr, c.vocflag == 0);
    snd_exit();
  }
}

TEST_F(SbSound, NoSoundLeavesTheTimerAlone) {
  begin(samples(), false, false, true);
  EXPECT_EQ(sampf, 0);
  EXPECT_EQ(soundoff, 1);
  EXPECT_EQ(xclockrate, 1);
  EXPECT_EQ(m().pit().reload(0), 65536u);
  snd_play(6, 4);
  EXPECT_EQ(makesound, 0);
}

TEST_F(SbSound, ExitBeforeStartIsHarmless) {
  write_file(drive / "test.vcl", samples().file());
  snd_init("test.vcl");
  const pc::Isr bios = pc::getvect(8);
  snd_exit();
  EXPECT_EQ(pc::getvect(8), bios);
  EXPECT_EQ(vocfilehandle, -1);
  const u32 c0 = clock();
  run_ms(1000);
  EXPECT_NEAR(int(clock() - c0), 18, 1);
}

// --- speaker effects ---

TEST_F(SbSound, SpeakerQueuePlaysWithMusic) {
  begin(samples(), false, true);
  ASSERT_EQ(musicflag, 1);
  EXPECT_EQ(xclockval, 1024);
  snd_play(3, 4);
  // Note 96 for 2 units of 64 ticks of 1165.2 Hz: 4096 Hz for 110 ms, then silence.
  ASSERT_EQ(soundlen, 1);
  EXPECT_EQ(freq[0], 4096);
  EXPECT_EQ(dur[0], 128);
  const std::size_t s0 = now_sample();
  run_ms(300);
  EXPECT_NEAR(tone(s0 + at_ms(10), s0 + at_ms(100)), 4096, 100);
  EXPECT_LT(buzz(s0 + at_ms(130), s0 + at_ms(300)), 50);
  EXPECT_EQ(makesound, 0);

  // Sound switched off mid-note: silent from the next tick, the queue keeps its place.
  snd_play(3, 4);
  run_ms(30);
  soundf = 0;
  const s16 at = soundptr;
  const std::size_t s1 = now_sample();
  run_ms(50);
  EXPECT_LT(buzz(s1 + at_ms(5), s1 + at_ms(50)), 50);
  EXPECT_EQ(soundptr, at);
  soundf = 1;
}

TEST_F(SbSound, LongInstrumentSequenceStopsAtTheQueueLimit) {
  // 70 notes of instrument 4 (step 1) at duration 127: 128 steps and a silence each.
  Library lib;
  Bytes seq = {0xF0, 4};
  for (int i = 0; i < 70; ++i) seq.insert(seq.end(), {40, 127});
  seq.push_back(0);
  lib.sequences[9] = seq;
  begin(lib, false, false);
  snd_play(3, 9);
  EXPECT_EQ(soundlen, 8192 + 1);
  EXPECT_EQ(freq[128], -1);
  EXPECT_EQ(dur[128], 127 * 64 - 128);
}

}  // namespace
}  // namespace rysa::test

// The WORX build's sound interface: samples through the cache, priorities, aliases, texts,
// songs, the clock, and the fatal exits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/console.h"
#include "pc/dos.h"
#include "pc/pit.h"
#include "pc/program.h"
#include "pc/worx.h"
#include "tests/game_worx/sound_fixture.h"

namespace rysa::test {
namespace {

// Sample 1: 0.2 s at 625 Hz. Sample 2: 0.8 s at 625 Hz. Sample 3: 0.2 s at 1250 Hz. Sample 9:
// empty. Sample 5: 0.1 s at 312.5 Hz.
Library tones() {
  Library lib;
  lib.samples[1] = square_wave(1250, 10);
  lib.samples[2] = square_wave(5000, 10);
  lib.samples[3] = square_wave(1250, 5);
  lib.samples[5] = square_wave(625, 20);
  lib.samples[9] = {};
  return lib;
}

TEST_F(SoundTest, ASamplePlaysAtItsRateForItsLength) {
  start(tones(), true, true);
  ASSERT_EQ(vocflag, 1);
  const std::size_t s0 = now_sample();
  snd_play(1, 1);
  run_ms(400);
  // 1250 bytes at 6250 a second: 0.2 s of 625 Hz, then silence.
  EXPECT_NEAR(tone(s0, s0 + at_ms(200)), 625, 6);
  EXPECT_GT(rms(s0 + at_ms(10), s0 + at_ms(195)), 3000);
  EXPECT_EQ(rms(s0 + at_ms(202), s0 + at_ms(400)), 0);
  EXPECT_EQ(m().dsp().dma_bytes(), 1250u);
}

TEST_F(SoundTest, PrioritiesDecideWhetherARequestInterrupts) {
  struct Case {
    const char* what;
    s16 second_priority;
    bool second_heard;
  };
  for (Case c : {Case{"lower waits", 2, false}, Case{"equal starts at once", 3, true},
                 Case{"higher starts at once", 5, true}}) {
    SCOPED_TRACE(c.what);
    start(tones(), true, true);
    snd_play(3, 2);  // 0.8 s at 625 Hz
    run_ms(100);
    const std::size_t s0 = now_sample();
    snd_play(c.second_priority, 3);  // 1250 Hz
    run_ms(150);
    EXPECT_NEAR(tone(s0 + at_ms(10), s0 + at_ms(150)), c.second_heard ? 1250 : 625, 15);
    snd_exit();
  }
}

TEST_F(SoundTest, AfterTheSampleEndsAnyPriorityStarts) {
  start(tones(), true, true);
  snd_play(6, 1);
  run_ms(250);
  const std::size_t s0 = now_sample();
  snd_play(1, 3);
  run_ms(150);
  EXPECT_NEAR(tone(s0 + at_ms(10), s0 + at_ms(150)), 1250, 15);
}

TEST_F(SoundTest, AnEmptySampleStartsNothingButRaisesTheBar) {
  start(tones(), true, true);
  snd_play(2, 2);  // 0.8 s at 625 Hz
  run_ms(50);
  snd_play(5, 9);  // empty: nothing starts, 5 is recorded
  EXPECT_EQ(oldpri, 5);
  run_ms(50);
  const std::size_t s0 = now_sample();
  snd_play(3, 3);  // below 5 while the first sample still plays: dropped
  run_ms(150);
  EXPECT_NEAR(tone(s0 + at_ms(10), s0 + at_ms(150)), 625, 15);
}

TEST_F(SoundTest, FiveSamplesFillTheFourSlotsAndTheLeastRecentlyStartedMakesRoom) {
  Library lib;
  for (int n = 1; n <= 6; ++n) lib.samples[n] = square_wave(100, 10);  // sounds without aliases
  struct Case {
    const char* what;
    std::vector<s16> requests;
    std::map<s16, s8> slots;  // sample -> slot after the requests (-1: not cached)
  };
  const Case cases[] = {
      {"four fill slots 0 to 3", {1, 2, 3, 4}, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}},
      {"the fifth takes slot 0", {1, 2, 3, 4, 5}, {{1, -1}, {5, 0}, {2, 1}}},
      {"the sixth takes slot 1", {1, 2, 3, 4, 5, 6}, {{2, -1}, {6, 1}, {3, 2}}},
      {"unless slot 1's sample started again", {1, 2, 3, 4, 5, 2, 6}, {{2, 1}, {3, -1}, {6, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(lib, true, true);
    for (s16 n : c.requests) {
      snd_play(1, n);
      run_ms(30);  // each has ended before the next
    }
    for (auto [n, slot] : c.slots) EXPECT_EQ(vocnum[n], slot) << "sample " << n;
    snd_exit();
  }
}

TEST_F(SoundTest, ACachedSampleIsNotReadAgain) {
  start(tones(), true, true);
  snd_play(1, 1);
  run_ms(250);
  // The library on the drive changes under the open file; the cached sample plays as it was.
  Library changed = tones();
  changed.samples[1] = square_wave(1250, 5);
  write_file(drive / "test.vcl", changed.file());
  const std::size_t s0 = now_sample();
  snd_play(1, 1);
  run_ms(150);
  EXPECT_NEAR(tone(s0 + at_ms(10), s0 + at_ms(150)), 625, 15);
}

TEST_F(SoundTest, TheAliasTableChoosesTheSampleButNotTheSequence) {
  Library lib = tones();
  lib.sequences[26] = {u8(4 * 16), 2, 0};  // 1024 Hz
  start(lib, true, true);
  const std::size_t s0 = now_sample();
  snd_play(1, 26);  // the alias: sample 5
  run_ms(100);
  EXPECT_EQ(vocnum[5], 0);
  EXPECT_EQ(vocnum[26], -1);
  EXPECT_NEAR(tone(s0 + at_ms(5), s0 + at_ms(95)), 312.5, 12);
  snd_exit();

  start(lib, false, false);  // speaker effects
  snd_play(1, 26);
  ASSERT_EQ(soundlen, 1);
  EXPECT_EQ(freq[0], 1024);
}

TEST_F(SoundTest, SoundNumbersOutsideTheTablesPlayNothing) {
  Library lib = tones();
  lib.sequences[50] = {u8(4 * 16), 1, 0};
  for (s16 n : {-1, -32768, 50, 127, 128, 32767}) {
    SCOPED_TRACE(n);
    start(lib, true, true);
    snd_play(1, n);
    run_ms(20);
    EXPECT_EQ(m().dsp().dma_bytes(), 0u);
    snd_exit();
  }
  for (s16 n : {-1, -32768, 128, 32767}) {
    SCOPED_TRACE(n);
    start(lib, false, false);
    snd_play(1, n);
    EXPECT_EQ(makesound, 0);
    snd_exit();
  }
  start(lib, false, false);
  snd_play(1, 50);
  EXPECT_EQ(makesound, 1);
}

TEST_F(SoundTest, BeforeSndDoNoSampleIsPlayed) {
  vocflag = 1;
  snd_play(1, 22);  // the fade's sound, as a tool that plays the world without the sound start-up
  run_ms(50);
  EXPECT_EQ(m().dsp().dma_bytes(), 0u);
}

TEST_F(SoundTest, ASampleLongerThanASlotIsCutToFit) {
  Library lib;
  lib.samples[1] = square_wave(7000, 10);
  start(lib, true, true);
  snd_play(1, 1);
  run_ms(1200);
  EXPECT_EQ(m().dsp().dma_bytes(), 6112u);
  EXPECT_EQ(vocnum[1], 0);
}

TEST_F(SoundTest, TextsComeFromTheLibraryWithinTheirTable) {
  Library lib;
  lib.texts[1] = "7HELP\rLINE\r";
  lib.texts[39] = "2LAST\r";
  start(lib, false, true);
  struct Case {
    s16 n;
    const char* text;  // nullptr: no text
  };
  for (Case c : {Case{1, "7HELP\rLINE\r"}, Case{39, "2LAST\r"}, Case{2, nullptr}, Case{-1, nullptr},
                 Case{40, nullptr}, Case{1000, nullptr}, Case{-32768, nullptr}}) {
    SCOPED_TRACE(c.n);
    textmsglen = 77;
    text_get(c.n);
    if (c.text == nullptr) {
      EXPECT_EQ(textmsg, nullptr);
      EXPECT_EQ(textmsglen, 77);  // unchanged
    } else {
      ASSERT_NE(textmsg, nullptr);
      EXPECT_EQ(std::string(textmsg, std::size_t(textmsglen)), c.text);
      pc::dos_free(textmsg);
      textmsg = nullptr;
    }
  }
}

TEST_F(SoundTest, WithoutTheLibraryThereAreNoTextsAndNoDigitalSound) {
  vocflag = musicflag = 1;
  snd_init("absent.vcl");
  EXPECT_EQ(vocflag, 0);
  EXPECT_EQ(musicflag, 1);
  snd_do();
  text_get(1);
  EXPECT_EQ(textmsg, nullptr);
  for (u8* s : soundmac) EXPECT_EQ(s, nullptr);
}

// --- the clock ---

// Over 100 seconds, so that a clock 0.5% off is 9 or 10 ticks off.
TEST_F(SoundTest, TheClockFollowsTheToolkitAndTheSong) {
  struct Case {
    const char* what;
    bool digital, music, no_sound;
    const char* song;
    int ticks_in_100s;
  };
  // 1193182 / 4096 / 15 ticks a second at the toolkit's idle count; 1193182 / 12428 / 5 for a
  // song of 96 ticks a second.
  for (Case c : {Case{"digital sound and music, no song", true, true, false, nullptr, 1942},
                 Case{"a song of 96 ticks a second", true, true, false, "funky.ddt", 1920},
                 Case{"speaker effects", false, false, false, nullptr, 1942},
                 Case{"no sound at all", false, false, true, nullptr, 1942}}) {
    SCOPED_TRACE(c.what);
    start(Library{}, c.digital, c.music, c.no_sound);
    if (c.song) sb_playtune(c.song);
    const u32 before = clock();
    run_ms(100000);
    EXPECT_NEAR(int(clock() - before), c.ticks_in_100s, 1);
    snd_exit();
    const u32 after = clock();
    run_ms(100000);
    EXPECT_NEAR(int(clock() - after), 1821, 1) << "the BIOS rate after snd_exit";
    EXPECT_EQ(m().pit().reload(0), 65536u);
  }
}

// --- songs ---

TEST_F(SoundTest, SongsPlayOrAreRefusedAndAMissingOneLeavesSilence) {
  const std::filesystem::path cmf = std::filesystem::path(TEST_SOURCE_DIR) / "tests" / "data" / "cmf";
  for (const char* f : {"SNDTRACK.CMF", "michaeld.cmf", "i-100_12.cmf", "i-100_13.cmf"})
    std::filesystem::copy_file(cmf / f, drive / f);
  start(Library{}, true, true);
  struct Case {
    const char* file;
    bool plays;
  };
  for (Case c : {Case{"funky.ddt", true}, Case{"SNDTRACK.CMF", true}, Case{"michaeld.cmf", true},
                 Case{"i-100_12.cmf", false}, Case{"i-100_13.cmf", false}, Case{"absent.ddt", false}}) {
    SCOPED_TRACE(c.file);
    sb_playtune(c.file);
    EXPECT_EQ(pc::worx_status().song_playing, c.plays);
    EXPECT_EQ(sb_playing(), 1);
    const std::size_t s0 = now_sample();
    run_ms(3000);
    if (c.plays) {
      EXPECT_GT(rms(s0, now_sample()), 1000);
    } else {
      EXPECT_LT(rms(s0 + at_ms(1000), now_sample()), 50);  // the last song's notes have died away
    }
  }
  sb_shutup();
  EXPECT_EQ(song, nullptr);
}

TEST_F(SoundTest, WithoutMusicASongRequestDoesNothing) {
  start(Library{}, false, false);
  const u32 free = pc::dos_free_memory();
  sb_playtune("funky.ddt");
  EXPECT_EQ(song, nullptr);
  EXPECT_FALSE(pc::worx_status().song_playing);
  EXPECT_EQ(pc::dos_free_memory(), free);
}

// --- fatal exits ---

// Row (0-based) of the colour text screen, trailing blanks dropped.
std::string text_row(int row) {
  std::string s;
  for (int col = 0; col < 80; ++col) s += char(pc::peekb(0xB800, u16((row * 80 + col) * 2)));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

int start_in_program(int, char**) {
  snd_init("test.vcl");
  snd_do();
  return 0;
}

TEST_F(SoundTest, WithoutDigitalSoundTheInstrumentTableMustBeThere) {
  write_file(drive / "test.vcl", Library{}.file());
  std::filesystem::remove(drive / "audio.kva");
  vocflag = 0;
  musicflag = 1;  // music on: the speaker stays silent, and still the table is read
  EXPECT_EQ(pc::run_program(m(), &start_in_program, {"RYSA1"}), 1);
  EXPECT_EQ(text_row(4).substr(0, 62), " Yikes!  An error has occured.  Please report this code:  155-");
}

TEST_F(SoundTest, NoMemoryForASpeakerSequenceIsFatal) {
  Library lib;
  lib.sequences[7] = Bytes(60000, 0x40);
  write_file(drive / "test.vcl", lib.file());
  // Room for the queue buffers, not for the sequence.
  while (pc::dos_free_memory() > 50000) ASSERT_NE(pc::dos_alloc(16384), nullptr);
  vocflag = musicflag = 0;
  EXPECT_EQ(pc::run_program(m(), &start_in_program, {"RYSA1"}), 1);
  EXPECT_EQ(text_row(4).substr(0, 62), " Yikes!  An error has occured.  Please report this code:  154-");
}

TEST_F(SoundTest, ExitGivesTheTimerAndItsVectorBack) {
  const pc::Isr bios = pc::getvect(8);
  start(Library{}, false, false);  // the speaker handler in front of the toolkit
  EXPECT_EQ(pc::getvect(8), &spkr_intr);
  EXPECT_EQ(m().pit().reload(0), 1024u);
  snd_exit();
  EXPECT_EQ(pc::getvect(8), bios);
  EXPECT_EQ(m().pit().reload(0), 65536u);
  EXPECT_EQ(pc::inportb(0x61) & 3, 0);
}

}  // namespace
}  // namespace rysa::test

// Speaker effects of the WORX build: sequences expanded through instruments into the queue, and
// the queue played by the timer handler, measured in the audio.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/api.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "sound/speaker.h"
#include "tests/game_worx/sound_fixture.h"

namespace rysa::test {
namespace {

// An instrument table for the tests: instrument 0 steps 4 ticks through 1024, 1025, 1026, ...;
// instrument 1 steps 64 ticks between the base and its octave; instrument 2 steps 64 ticks
// between the base and silence.
Bytes test_instruments() {
  std::vector<s16> words(sounds::kInstruments * sounds::kSteps + sounds::kStepLengths, 0);
  for (int i = 0; i < sounds::kSteps; ++i) {
    words[std::size_t(i)] = s16(1024 + i);
    words[std::size_t(sounds::kSteps + i)] = i % 2 ? 2048 : 1024;
    words[std::size_t(2 * sounds::kSteps + i)] = i % 2 ? -1 : 1024;
  }
  const std::size_t steps = sounds::kInstruments * sounds::kSteps;
  words[steps + 0] = 4;
  words[steps + 1] = 64;
  words[steps + 2] = 64;
  Bytes out;
  for (s16 w : words) {
    out.push_back(u8(u16(w)));
    out.push_back(u8(u16(w) >> 8));
  }
  return out;
}

class Speaker : public SoundTest {
 protected:
  // Speaker effects on: no digital sound, no music.
  void start_speaker(const Library& lib = {}) {
    write_file(drive / "audio.kva", test_instruments());
    start(lib, false, false);
    ASSERT_EQ(soundoff, 0);
    ASSERT_EQ(clockrate, 64);
  }
  std::vector<std::pair<s16, s16>> queue() const {
    std::vector<std::pair<s16, s16>> q;
    for (s16 i = 0; i < soundlen; ++i) q.emplace_back(freq[i], dur[i]);
    return q;
  }
};

using Queue = std::vector<std::pair<s16, s16>>;

Queue steps(int count, int first, int step_ticks) {
  Queue q;
  for (int i = 0; i < count; ++i) q.emplace_back(s16(first + i), s16(step_ticks));
  return q;
}

TEST_F(Speaker, SequencesExpandIntoTheQueue) {
  start_speaker();
  const u8 kSwitch = sounds::kInstrumentSwitch;
  Queue long_note = steps(128, 1024, 4);
  long_note.emplace_back(-1, 640 - 512);
  Queue then_plain = steps(16, 1024, 4);
  then_plain.emplace_back(4096, 64);
  struct Case {
    const char* what;
    Bytes sequence;
    Queue expected;
  };
  const Case cases[] = {
      {"a plain note", {96, 2, 0}, {{4096, 128}}},
      {"an instrument note shorter than its row: duration / step length steps", {kSwitch, 0, 48, 3, 0}, steps(48, 1024, 4)},
      {"an instrument note longer than its row: the row and a silence", {kSwitch, 0, 48, 10, 0}, long_note},
      {"an instrument note of duration 0: one step", {kSwitch, 0, 48, 0, 0}, steps(1, 1024, 4)},
      {"back to plain notes", {kSwitch, 0, 48, 1, kSwitch, 0xFF, 96, 1, 0}, then_plain},
      {"an instrument note is an octave up", {kSwitch, 0, 32, 0, 0}, {{512, 4}}},
      {"note 12 is a 0 entry of the table", {12, 1, 0}, {{0, 64}}},
      {"a negative note holds the tone like a 0 entry", {0xF6, 1, 0}, {{0, 64}}},
      {"an instrument beyond the table plays plain notes", {kSwitch, 45, 96, 1, 0}, {{4096, 64}}},
      {"a negative instrument other than -1 plays plain notes", {kSwitch, 0x80, 96, 1, 0}, {{4096, 64}}},
      {"a negative duration counts as 0", {96, 0xFE, kSwitch, 0, 48, 0xFE, 0}, {{4096, 0}, {1024, 4}}},
      {"the end of the bytes ends a sequence without its 0", {96, 1, 80, 1}, {{4096, 64}, {2048, 64}}},
      {"a pair cut short is not played", {96, 1, 80}, {{4096, 64}}},
      {"a switch at the very end is not played", {96, 1, kSwitch}, {{4096, 64}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makesound = 0;
    soundadd(1, c.sequence);
    EXPECT_EQ(queue(), c.expected);
  }
}

TEST_F(Speaker, ALongSequenceIsCutAfterTheQueuesLastEntry) {
  start_speaker();
  Bytes seq;
  for (int i = 0; i < 40; ++i) seq.insert(seq.end(), {sounds::kInstrumentSwitch, 0, 48, 10});
  seq.push_back(0);
  soundadd(1, seq);
  // 31 notes of 129 entries, then 97 steps reach 4096; the pending silence makes 4097.
  EXPECT_EQ(soundlen, 4097);
  EXPECT_EQ(freq[4095], 1024 + 96);
  EXPECT_EQ(freq[4096], -1);
}

TEST_F(Speaker, ALowerPriorityWaitsAndAnEqualOrHigherOneReplaces) {
  start_speaker();
  struct Case {
    s16 priority;
    bool replaces;
  };
  for (Case c : {Case{2, false}, Case{3, true}, Case{4, true}}) {
    SCOPED_TRACE(c.priority);
    makesound = 0;
    soundadd(3, Bytes{96, 10, 0});
    run_ms(100);
    soundadd(c.priority, Bytes{80, 1, 0});
    EXPECT_EQ(freq[0], c.replaces ? 2048 : 4096);
    EXPECT_EQ(notepriority, c.replaces ? c.priority : 3);
    run_ms(1000);
    EXPECT_EQ(makesound, 0);
    // Once it has ended, any priority starts.
    soundadd(1, Bytes{80, 1, 0});
    EXPECT_EQ(freq[0], 2048);
  }
}

TEST_F(Speaker, APlainNoteSoundsForItsDurationAndThenTheSpeakerIsOff) {
  Library lib;
  lib.sequences[1] = {96, 2, 0};
  start_speaker(lib);
  for (int time = 0; time < 2; ++time) {  // the same effect twice sounds twice
    SCOPED_TRACE(time);
    const std::size_t s0 = now_sample();
    snd_play(1, 1);
    run_ms(300);
    // 128 ticks of 1165.2 Hz: 109.9 ms of 4096 Hz.
    EXPECT_NEAR(tone(s0 + at_ms(3), s0 + at_ms(108)), 4096, 60);
    EXPECT_LT(buzz(s0 + at_ms(115), s0 + at_ms(300)), 30);
    EXPECT_EQ(makesound, 0);
  }
}

// The speaker stays off for a tone of 18 Hz or lower.
TEST_F(Speaker, TonesAbove18HzOnly) {
  start_speaker();
  const std::pair<u16, bool> cases[] = {{0, false}, {18, false}, {19, true}, {4096, true}};
  for (const auto& [hz, on] : cases) {
    speaker_silent();
    speaker_tone(hz);
    EXPECT_EQ((pc::inportb(0x61) & 3) == 3, on) << hz << " Hz";
  }
  speaker_silent();
}

TEST_F(Speaker, AnInstrumentTurnsANoteIntoRunsOfPitchSteps) {
  Library lib;
  lib.sequences[1] = {sounds::kInstrumentSwitch, 1, 48, 4, 0};  // octave jumps, 64 ticks a step
  lib.sequences[2] = {sounds::kInstrumentSwitch, 2, 48, 4, 0};  // tone and silence
  start_speaker(lib);
  const double step_ms = 64 * 1000.0 / (pc::kPitHz / 1024.0);  // 54.9 ms
  std::size_t s0 = now_sample();
  snd_play(1, 1);
  run_ms(400);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(tone(s0 + at_ms(step_ms * i + 3), s0 + at_ms(step_ms * (i + 1) - 3)), i % 2 ? 2048 : 1024, 40);
  }
  EXPECT_LT(buzz(s0 + at_ms(step_ms * 4 + 5), s0 + at_ms(400)), 30);

  s0 = now_sample();
  snd_play(1, 2);
  run_ms(400);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::size_t a = s0 + at_ms(step_ms * i + 3), b = s0 + at_ms(step_ms * (i + 1) - 3);
    if (i % 2) {
      EXPECT_LT(buzz(a, b), 30);
    } else {
      EXPECT_NEAR(tone(a, b), 1024, 40);
    }
  }
}

TEST_F(Speaker, ANoteOnAZeroEntryHoldsTheToneBeforeIt) {
  Library lib;
  lib.sequences[1] = {96, 1, 12, 1, 0};
  lib.sequences[2] = {12, 1, 0};
  start_speaker(lib);
  std::size_t s0 = now_sample();
  snd_play(1, 1);
  run_ms(200);
  EXPECT_NEAR(tone(s0 + at_ms(3), s0 + at_ms(107)), 4096, 60);
  EXPECT_LT(buzz(s0 + at_ms(115), s0 + at_ms(200)), 30);
  s0 = now_sample();
  snd_play(1, 2);
  run_ms(100);
  EXPECT_LT(buzz(s0, s0 + at_ms(100)), 30);
}

TEST_F(Speaker, SwitchingSoundOffPausesTheQueueWhereItIs) {
  Library lib;
  lib.sequences[1] = {96, 2, 80, 2, 0};  // 4096 Hz then 2048 Hz, 109.9 ms each
  start_speaker(lib);
  const std::size_t s0 = now_sample();
  snd_play(1, 1);
  run_ms(30);
  soundf = 0;
  run_ms(30);
  soundf = 1;
  run_ms(300);
  EXPECT_NEAR(tone(s0 + at_ms(2), s0 + at_ms(29)), 4096, 80);
  // Off from the next tick; back on, the rest of the first note stays silent (80 ms)...
  EXPECT_LT(buzz(s0 + at_ms(32), s0 + at_ms(138)), 30);
  // ...and the second note sounds in full.
  EXPECT_NEAR(tone(s0 + at_ms(142), s0 + at_ms(248)), 2048, 50);
  EXPECT_LT(buzz(s0 + at_ms(252), s0 + at_ms(330)), 30);
}

TEST_F(Speaker, ThreeTicksInFourAreAcknowledgedHereAndTheFourthGoesToTheToolkit) {
  start_speaker();
  const unsigned eoi = m().pic().eoi_count(0);
  const u32 before = clock();
  run_ms(10000);
  // 1165.2 interrupts a second, each acknowledged once; the toolkit gets every fourth and the
  // clock every fifteenth of those: 19.4 a second, as without the speaker handler.
  EXPECT_NEAR(int(m().pic().eoi_count(0) - eoi), 11652, 2);
  EXPECT_NEAR(int(clock() - before), 194, 1);
}

TEST_F(Speaker, WithoutTheHandlerRequestsAreIgnored) {
  Library lib;
  lib.sequences[1] = {96, 2, 0};
  struct Case {
    const char* what;
    bool music, no_sound;
  };
  for (Case c : {Case{"music on", true, false}, Case{"/NOSND", false, true}}) {
    SCOPED_TRACE(c.what);
    start(lib, false, c.music, c.no_sound);
    EXPECT_EQ(soundoff, 1);
    EXPECT_NE(soundmac[1], nullptr);  // loaded all the same
    const std::size_t s0 = now_sample();
    snd_play(6, 1);
    run_ms(200);
    EXPECT_EQ(makesound, 0);
    EXPECT_LT(buzz(s0, now_sample()), 30);
    snd_exit();
  }
}

}  // namespace
}  // namespace rysa::test

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/keyboard.h"
#include "game/macro.h"
#include "game/random.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;
using pc::Key;
using Bytes = std::vector<u8>;

constexpr pc::Ticks kFrame = pc::kPitHz / 18;

fs::path fresh_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(TEST_OUT_DIR) / "macro_test_out" / info->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

pc::MachineConfig on_drive(const fs::path& dir) {
  pc::MachineConfig c;
  c.drive = dir;
  return c;
}

// The controller state after one poll, and the random draws the frame made.
struct Frame {
  s16 dx, dy, fire1, fire2, key;
  std::vector<s16> draws;
  bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Frame& f) {
  os << "dx " << f.dx << " dy " << f.dy << " fire " << f.fire1 << f.fire2 << " key " << f.key
     << " draws";
  for (s16 d : f.draws) os << ' ' << d;
  return os;
}

struct Macros : ::testing::Test {
  fs::path dir = fresh_dir();
  pc::Machine m{on_drive(dir)};

  void SetUp() override { gc_init(); }
  void TearDown() override {
    stopmac();
    gc_exit();
  }

  void press(Key k, bool down) {
    m.keyboard().host_key(k, down);
    m.idle(pc::ticks_from_ms(2));
  }
  void type(Key k) {
    press(k, true);
    press(k, false);
  }
  // One pass of a play loop: wait a frame, poll, count the frame.
  Frame frame() {
    m.idle(kFrame);
    checkctrl(kPlayMode);
    Frame f{dx1, dy1, fire1, fire2, key, {}};
    gamecount = s16(gamecount + 1);
    return f;
  }
  // Polls `count` frames; `input(n)` acts before the poll of frame n.
  template <class Input>
  std::vector<Frame> frames(int count, Input input) {
    std::vector<Frame> out;
    for (int n = 0; n < count; ++n) {
      input(n);
      out.push_back(frame());
    }
    return out;
  }
  Bytes file(const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void write(const char* name, const Bytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Starts recording directly through recmac with the given state each poll.
  void record_state(s16 dx, s16 dy, s16 f1, s16 f2, s16 k) {
    dx1 = dx;
    dy1 = dy;
    fire1 = f1;
    fire2 = f2;
    key = k;
    recmac();
  }
};

TEST_F(Macros, ShiftHeldAFewFramesIsFiveBytes) {
  recordmac("shift.mac");
  ASSERT_EQ(macrecord, 1);
  frames(12, [this](int n) {
    if (n == 3) press(Key::LeftShift, true);
    if (n == 7) press(Key::LeftShift, false);
  });
  macrecend();
  EXPECT_EQ(macrecord, 0);
  EXPECT_EQ(file("shift.mac"), (Bytes{0x04, 0x01, 0x04, 0x04, 0x00}));
}

// Times below 128 take one byte, larger ones two; each plays back on its frame.
TEST_F(Macros, TimesAroundTheOneByteLimitAreStoredAndPlayBackOnTime) {
  struct Case {
    int frames;  // Shift held from the first frame
    Bytes file;
  };
  const Case cases[] = {
      {127, {0x04, 0x01, 0x7F, 0x04, 0x00}},
      {128, {0x04, 0x01, 0x80, 0x01, 0x04, 0x00}},
      {200, {0x04, 0x01, 0xC8, 0x01, 0x04, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames");
    recordmac("long.mac");
    frames(c.frames + 2, [&](int n) {
      if (n == 0) press(Key::LeftShift, true);
      if (n == c.frames) press(Key::LeftShift, false);
    });
    macrecend();
    ASSERT_EQ(file("long.mac"), c.file);

    playmac("long.mac");
    ASSERT_EQ(macplay, 1);
    EXPECT_EQ(gamecount, 0);
    const std::vector<Frame> played = frames(c.frames + 2, [](int) {});
    for (int n = 0; n < c.frames + 2; ++n)
      EXPECT_EQ(played[n].fire1, n < c.frames ? 1 : 0) << "frame " << n;
    EXPECT_EQ(macplay, 0);
  }
}

TEST_F(Macros, ReplayReproducesEveryFrameAndTheRandomDraws) {
  // Three seconds of play: held arrows, both fire buttons, typed keys, and draws of the random
  // generator that depend on the input, as the creatures' would.
  struct Event {
    int frame;
    Key key;
    bool down;
  };
  const Event script[] = {
      {0, Key::Right, true},      {6, Key::LeftShift, true},  {9, Key::LeftShift, false},
      {12, Key::Up, true},        {15, Key::X, true},         {15, Key::X, false},
      {20, Key::Right, false},    {22, Key::LeftAlt, true},   {24, Key::Left, true},
      {30, Key::LeftAlt, false},  {31, Key::Up, false},       {33, Key::D8, true},
      {33, Key::D8, false},       {40, Key::Q, true},         {40, Key::Q, false},
      {41, Key::W, true},         {41, Key::W, false},        {45, Key::LeftShift, true},
      {52, Key::LeftShift, false}, {53, Key::Left, false},
  };
  const int kFrames = 54;
  auto run = [&](bool recording) {
    std::vector<Frame> out;
    for (int n = 0; n < kFrames; ++n) {
      if (recording) {
        for (const Event& e : script)
          if (e.frame == n) press(e.key, e.down);
      }
      Frame f = frame();
      if (recording && n == kFrames - 1) macrecend();  // ends with its last event
      if (f.fire1) fire1off = 1;  // the game acts on a press once
      const int draws = 1 + (f.dx != 0) + 2 * (f.fire2 != 0);
      for (int i = 0; i < draws; ++i) f.draws.push_back(rnd());
      out.push_back(f);
    }
    return out;
  };

  recordmac("play.mac");
  const std::vector<Frame> recorded = run(true);
  ASSERT_EQ(macrecord, 0);
  rnd_set(777);  // whatever the generator did meanwhile

  playmac("play.mac");
  ASSERT_EQ(macplay, 1);
  const std::vector<Frame> played = run(false);
  EXPECT_EQ(macplay, 0);
  EXPECT_EQ(macaborted, 0);
  ASSERT_EQ(played.size(), recorded.size());
  for (int n = 0; n < kFrames; ++n) EXPECT_EQ(played[n], recorded[n]) << "frame " << n;
  // The typed keys came back in their frames, not the dropped digit.
  EXPECT_EQ(recorded[15].key, 'x');
  EXPECT_EQ(recorded[33].key, 0);
  EXPECT_EQ(played.back().draws.front(), 15301);  // drawn after the end of the playback set the random state anew
}

TEST_F(Macros, TypedKeyIsStoredOnceAndCodesAbove127AreNot) {
  recordmac("keys.mac");
  frames(8, [this](int n) {
    if (n == 2) type(Key::X);
    if (n == 4) type(Key::F1);
  });
  macrecend();
  EXPECT_EQ(file("keys.mac"), (Bytes{0x10, 'x'}));
}

TEST_F(Macros, BracketsSwitchBetweenFrameTimesAndOneEventPerPoll) {
  recordmac("step.mac");
  std::vector<Frame> recorded = frames(72, [this](int n) {
    if (n == 0) type(Key::LeftBracket);
    if (n == 10 || n == 70) press(Key::LeftShift, true);
    if (n == 50) press(Key::LeftShift, false);
    if (n == 60) type(Key::RightBracket);
  });
  macrecend();
  press(Key::LeftShift, false);
  EXPECT_EQ(recorded[0].key, 0);  // the switches never reach the game
  EXPECT_EQ(recorded[60].key, 0);
  // Events at frames 10, 50, 70: the second carries time 1, the third its frame time again.
  ASSERT_EQ(file("step.mac"), (Bytes{0x04, 0x01, 0x01, 0x04, 0x00, 0x3C, 0x04, 0x01}));

  playmac("step.mac");
  const std::vector<Frame> played = frames(62, [](int) {});
  EXPECT_EQ(played[0].fire1, 1);
  EXPECT_EQ(played[1].fire1, 0);
  EXPECT_EQ(played[59].fire1, 0);
  EXPECT_EQ(played[60].fire1, 1);
  EXPECT_EQ(macplay, 0);
}

TEST_F(Macros, EndKeyEndsTheRecordingAndStaysInKey) {
  recordmac("end.mac");
  const std::vector<Frame> recorded = frames(6, [this](int n) {
    if (n == 1) press(Key::LeftShift, true);
    if (n == 3) {
      EXPECT_EQ(macrecord, 1);
      press(Key::LeftShift, false);
      press(Key::LeftShift, true);
      type(Key::RightBracket);  // with Shift: '}'
      press(Key::LeftShift, false);
    }
  });
  EXPECT_EQ(macrecord, 0);
  EXPECT_EQ(recorded[3].key, '}');
  EXPECT_EQ(file("end.mac"), (Bytes{0x04, 0x01}));
}

TEST_F(Macros, TypedKeysDuringPlaybackFollowTheAbortRule) {
  struct Case {
    const char* name;
    s16 abort_rule;
    Key typed;
    bool ends;
  };
  const Case cases[] = {
      {"rule 0, a letter", 0, Key::A, true},   {"rule 0, escape", 0, Key::Escape, true},
      {"rule 1, a letter", 1, Key::A, false},  {"rule 1, escape", 1, Key::Escape, true},
      {"rule 2, escape", 2, Key::Escape, false}, {"rule 2, a letter", 2, Key::A, false},
  };
  write("hold.mac", Bytes{0x05, 0x01, 0x01, 0x14, 0x04, 0x00});  // right+fire; 20 frames later up
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    macabort = c.abort_rule;
    playmac("hold.mac");
    ASSERT_EQ(macplay, 1);
    std::vector<Frame> played = frames(25, [&](int n) {
      if (n == 5) type(c.typed);
    });
    EXPECT_EQ(k_pressed(), 0);  // always swallowed
    EXPECT_EQ(macaborted, c.ends ? 1 : 0);
    EXPECT_EQ(macplay, 0);
    EXPECT_EQ(played[4], (Frame{1, 0, 1, 0, 0, {}}));
    if (c.ends) {
      EXPECT_EQ(played[5], (Frame{0, 0, 0, 0, 0, {}}));  // the aborting poll clears the state
    } else {
      EXPECT_EQ(played[5], (Frame{1, 0, 1, 0, 0, {}}));
      EXPECT_EQ(played[20], (Frame{1, 0, 0, 0, 0, {}}));
    }
  }
}

TEST_F(Macros, DamagedOrShortFilesPlaySafely) {
  // Per poll: fire1 as played, and whether the macro still plays after the poll.
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<s16> fire1;
    std::vector<bool> playing;
  };
  const Case cases[] = {
      {"empty", {}, {0, 0}, {false, false}},
      {"flags without their value", {0x04}, {0, 0}, {false, false}},
      {"time cut off", {0x04, 0x01, 0x85}, {1, 0}, {false, false}},
      {"last event cut off", {0x04, 0x01, 0x02, 0x0C}, {1, 1, 1, 0}, {true, true, false, false}},
      {"unknown flag bits", {0xE4, 0x01}, {1, 0}, {false, false}},
      {"whole", {0x04, 0x01, 0x02, 0x04, 0x00}, {1, 1, 0, 0}, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("damaged.mac", c.bytes);
    playmac("damaged.mac");
    ASSERT_EQ(macplay, 1);
    const u32 free_while_playing = pc::dos_free_memory();
    for (std::size_t n = 0; n < c.fire1.size(); ++n) {
      const Frame f = frame();
      EXPECT_EQ(f.fire1, c.fire1[n]) << "poll " << n;
      EXPECT_EQ(f.dx, 0) << "poll " << n;
      EXPECT_EQ(f.key, 0) << "poll " << n;
      EXPECT_EQ(macplay != 0, c.playing[n]) << "poll " << n;
    }
    EXPECT_EQ(macptr, nullptr);
    EXPECT_GT(pc::dos_free_memory(), free_while_playing);
  }
}

TEST_F(Macros, FilesThatCannotBePlayedOrWrittenAreDropped) {
  macplay = 1;
  playmac("missing.mac");
  EXPECT_EQ(macplay, 0);
  EXPECT_EQ(macptr, nullptr);

  recordmac("nofolder\\rec.mac");
  ASSERT_EQ(macrecord, 1);
  frames(3, [this](int n) {
    if (n == 1) type(Key::X);
  });
  macrecend();
  EXPECT_EQ(macrecord, 0);
  EXPECT_FALSE(fs::exists(dir / "nofolder"));

  // A name longer than the 31 characters kept starts no recording.
  recordmac("a-name-that-is-too-long-for-macros.mac");
  EXPECT_EQ(macrecord, 0);
  EXPECT_EQ(macptr, nullptr);
}

TEST_F(Macros, StopDiscardsAndGivesTheBufferBack) {
  const u32 free_before = pc::dos_free_memory();
  recordmac("discard.mac");
  EXPECT_LT(pc::dos_free_memory(), free_before - kMacroBufferSize);
  frames(3, [this](int n) {
    if (n == 1) type(Key::X);
  });
  stopmac();
  EXPECT_EQ(pc::dos_free_memory(), free_before);
  EXPECT_FALSE(fs::exists(dir / "discard.mac"));
  macrecend();  // nothing runs: nothing happens
  EXPECT_FALSE(fs::exists(dir / "discard.mac"));
}

TEST_F(Macros, RecordingEndsWhenTheBufferIsFull) {
  recordmac("full.mac");
  type(Key::LeftBracket);
  checkctrl(kPlayMode);  // '[': every event takes three bytes from now on
  int polls = 0;
  while (macrecord && polls < 5000) {
    record_state(0, 0, s16(polls & 1 ? 0 : 1), 0, 0);
    ++polls;
  }
  EXPECT_EQ(macrecord, 0);
  const Bytes bytes = file("full.mac");
  EXPECT_EQ(bytes.size(), 7994u);  // 2 + 3 * 2664: the first size at or past 7992
  EXPECT_EQ(polls, 2665);
}

TEST_F(Macros, RecordingEndsBeforeAnEventTwoBytesCannotTime) {
  recordmac("late.mac");
  gamecount = 0;
  record_state(0, 0, 1, 0, 0);
  gamecount = 16383;
  record_state(0, 0, 0, 0, 0);
  EXPECT_EQ(macrecord, 1);
  gamecount = 16384;
  record_state(0, 0, 1, 0, 0);
  EXPECT_EQ(macrecord, 0);
  EXPECT_EQ(file("late.mac"), (Bytes{0x04, 0x01, 0xFF, 0x7F, 0x04, 0x00}));
}

TEST_F(Macros, StartingOrStoppingResetsTheGenerator) {
  struct Case {
    const char* name;
    void (*act)();
  };
  write("one.mac", Bytes{0x04, 0x01});
  // In order: the second case ends the recording the first started.
  const Case cases[] = {
      {"record", [] { recordmac("r.mac"); }},
      {"end recording", [] { macrecend(); }},
      {"play", [] { playmac("one.mac"); }},
      {"stop", [] { stopmac(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rnd_set(99);
    c.act();
    EXPECT_EQ(rnd(), 15301);
  }
  // Start-up leaves the generator alone.
  rnd_set(1);
  gc_init();
  EXPECT_EQ(rnd(), 346);
  // The end of a playback resets the generator as well.
  playmac("one.mac");
  rnd_set(99);
  checkctrl(kPlayMode);
  EXPECT_EQ(macplay, 0);
  EXPECT_EQ(rnd(), 15301);
}

TEST(Random, SequencesFromTheStartAndFromTheMacroSeed) {
  struct Case {
    u32 salt;
    std::vector<s16> values;
  };
  // Bits 16 to 30 of each state: 57764, 43689 ... lose bit 31.
  const Case cases[] = {
      {1, {346, 130, 10982, 1090, 11656}},
      {kRandomMacroState, {15301, 24996, 10921, 23577, 19316}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.salt);
    rnd_set(c.salt);
    for (s16 v : c.values) EXPECT_EQ(rnd(), v);
  }
}

}  // namespace
}  // namespace rysa

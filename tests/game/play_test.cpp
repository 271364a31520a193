// The play loop on the volume's map: the pace of a pass, the game keys, the hidden sequences,
// the quit question and the level directives (songs, macros, entering and leaving levels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/shm.h"
#include "game/sound.h"
#include "game/win.h"
#include "test_dirs.h"
#include "tests/game/volume_run.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_play.h"
#include "tests/game/sound_log.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;
using pc::Key;

constexpr pc::Ticks kClockTick = 65536;  // timer channel 0 as the BIOS leaves it

struct PlayLoop : ::testing::Test {
  fs::path drive;
  std::unique_ptr<pc::Machine> machine;
  wintype win{};
  bool stopped_by_test = false;

  PlayLoop() {
    std::string pattern = (fs::temp_directory_path() / "play_loop_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive = pattern;
    for (const char* name : {"rysa1.sha", "rysa.dma", "map.ry1", "1.ry1", "2.ry1"})
      fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / name, drive / name);
    pc::MachineConfig cfg;
    cfg.drive = drive;
    machine = std::make_unique<pc::Machine>(cfg);
  }

  void SetUp() override {
    x_ourmode = kModeVga;
    gr_init();
    shm_init(xshafile);
    for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 14}) shm_want[t] = 1;
    shm_do();
    defwin(&win, 0, 0, 19, 10, 4, 5, 1);
    gamevp = &win.inner;
    cmdvp = &win.upper;
    statvp = &win.lower;
    botvp = {.x = 0, .y = 188, .width = 320, .height = 12, .originx = 0, .originy = 0};
    scrnxs = 15;
    scrnys = 11;
    gc_init();
    std::strcpy(tempname, "temp");
    for (s32& s : hiscore) s = 10000000;  // no score here makes the table
    start_map();
    // A run that is not ended by its keys ends here and fails.
    at_ms(60000, [this] {
      stopped_by_test = true;
      gameover = 1;
    });
  }

  // A new game on the volume's map.
  void start_map() {
    initinfo();
    initobjinfo();
    initobjs();
    stopmac();
    gameover = turtle = debug = swrite = 0;
    soundf = 1;
    gamecount = 0;
    setpagemode(0);
    clearvp(&mainvp);
    drawwin(&win);
    loadboard(mapboard);
    pl.level = xstartlevel;
    p_reenter(0);
    pl.numinv = 0;
    pl.score = 0;
    drawboard();
  }

  void TearDown() override {
    stopmac();
    gc_exit();
    zapobjs();
    shm_exit();
    gamevp = cmdvp = statvp = nullptr;
  }

  ~PlayLoop() override {
    machine.reset();
    fs::remove_all(drive);
  }

  // Runs fn at ms milliseconds of virtual time from now.
  void at_ms(std::uint64_t ms, std::function<void()> fn) {
    machine->scheduler().at(machine->now() + pc::ticks_from_ms(ms), std::move(fn));
  }
  void type_at(std::uint64_t ms, Key k) {
    at_ms(ms, [this, k] { machine->keyboard().host_key(k, true); });
    at_ms(ms + 30, [this, k] { machine->keyboard().host_key(k, false); });
  }
  // Keys typed 150 ms apart from ms on; the time after the last.
  std::uint64_t type_keys_at(std::uint64_t ms, std::vector<Key> keys) {
    for (Key k : keys) {
      type_at(ms, k);
      ms += 150;
    }
    return ms;
  }
  // Escape and the answer yes.
  void quit_at(std::uint64_t ms) { type_keys_at(ms, {Key::Escape, Key::Y}); }

  void run_game() {
    play(0);
    EXPECT_FALSE(stopped_by_test) << "the game did not end on its keys";
  }
};

TEST_F(PlayLoop, PassLastsOneClockTickOrTwoInSlowMotion) {
  for (s16 slow : {0, 1}) {
    SCOPED_TRACE(slow ? "slow motion" : "normal");
    turtle = slow;
    gameover = 0;
    s16 passes_from = 0, passes_to = 0;
    pc::Ticks from = 0, to = 0;
    at_ms(200, [&] {
      passes_from = gamecount;
      from = machine->now();
    });
    at_ms(3200, [&] {
      passes_to = gamecount;
      to = machine->now();
    });
    quit_at(3400);
    run_game();
    const double ticks_per_pass = double(to - from) / kClockTick / (passes_to - passes_from);
    EXPECT_NEAR(ticks_per_pass, slow + 1, 0.1);
  }
}

struct QuitCase {
  const char* name;
  Key key;
};

TEST_F(PlayLoop, QuitIsConfirmedOnlyByYes) {
  for (QuitCase c : {QuitCase{"Escape", Key::Escape}, QuitCase{"Q", Key::Q}}) {
    SCOPED_TRACE(c.name);
    gameover = 0;
    type_keys_at(200, {c.key, Key::N});
    s16 passes_after_no = 0;
    at_ms(800, [&] {
      EXPECT_EQ(gameover, 0);
      passes_after_no = gamecount;
    });
    type_keys_at(1200, {c.key, Key::Y});
    run_game();
    EXPECT_EQ(gameover, 1);
    EXPECT_GT(gamecount, passes_after_no + 5) << "the game did not go on after the answer no";
  }
}

struct ToggleCase {
  const char* name;
  Key key;
  s16* flag;
};

TEST_F(PlayLoop, SoundAndSlowMotionKeysToggle) {
  for (ToggleCase c : {ToggleCase{"N", Key::N, &soundf}, ToggleCase{"T", Key::T, &turtle}}) {
    SCOPED_TRACE(c.name);
    const s16 before = *c.flag;
    gameover = 0;
    type_at(200, c.key);
    quit_at(800);
    run_game();
    EXPECT_EQ(*c.flag, before ^ 1);
  }
}

TEST_F(PlayLoop, PauseHoldsThePassesUntilAKey) {
  type_at(200, Key::P);
  s16 at_first = 0, at_second = 0, after = 0;
  at_ms(600, [&] { at_first = gamecount; });
  at_ms(1600, [&] { at_second = gamecount; });
  type_at(1800, Key::G);
  at_ms(2600, [&] { after = gamecount; });
  quit_at(3000);
  run_game();
  EXPECT_EQ(at_first, at_second) << "passes ran during the pause";
  EXPECT_GT(after, at_second + 5) << "the pause did not end";
}

// The key that ends a pause is also a command key of that pass: "S" opens the save window,
// which holds the loop until Escape closes it.
TEST_F(PlayLoop, SaveKeyEndsAPauseAndOpensTheSaveWindow) {
  type_at(200, Key::P);
  type_at(1000, Key::S);
  s16 window_open_from = -1, window_open_to = -2, after_close = 0;
  at_ms(1300, [&] { window_open_from = gamecount; });
  at_ms(1900, [&] { window_open_to = gamecount; });
  type_at(2000, Key::Escape);
  at_ms(2800, [&] { after_close = gamecount; });
  quit_at(3000);
  run_game();
  EXPECT_EQ(window_open_from, window_open_to) << "the loop ran while the save window was open";
  EXPECT_GT(after_close, window_open_to + 5) << "Escape did not close the save window";
}

struct CheatCase {
  const char* name;
  std::vector<Key> keys;
  bool given;
};

TEST_F(PlayLoop, CheatNeedsThreePressesInARow) {
  for (const CheatCase& c : {CheatCase{"XXX", {Key::X, Key::X, Key::X}, true},
                             CheatCase{"XGXX", {Key::X, Key::G, Key::X, Key::X}, false},
                             CheatCase{"XX", {Key::X, Key::X}, false}}) {
    SCOPED_TRACE(c.name);
    start_map();
    quit_at(type_keys_at(200, c.keys) + 300);
    run_game();
    EXPECT_EQ(pl.health, c.given ? 8 : START_HEALTH);
    EXPECT_EQ(invcount(INV_SHIELD), c.given ? 1 : 0);
    EXPECT_EQ(invcount(INV_KEY), c.given ? 1 : 0);
  }
}

TEST_F(PlayLoop, DebugKeyTogglesOnEveryThirdPress) {
  quit_at(type_keys_at(200, {Key::D, Key::D, Key::D}) + 300);
  run_game();
  EXPECT_EQ(debug, 1);
  gameover = 0;
  quit_at(type_keys_at(200, {Key::D, Key::D, Key::D, Key::D, Key::D}) + 300);
  run_game();
  EXPECT_EQ(debug, 0);
}

TEST_F(PlayLoop, MacroKeysRecordEndAndTheMacroPlaysAsADirective) {
  const std::uint64_t recording = type_keys_at(200, {Key::M, Key::M, Key::R});
  bool started = false;
  at_ms(recording + 100, [&] { started = macrecord == 1 && std::strcmp(macfname, "temp.mac") == 0; });
  const std::uint64_t ended = type_keys_at(recording + 300, {Key::M, Key::M, Key::E});
  bool written = false;
  at_ms(ended + 100, [&] { written = macrecord == 0 && fs::exists(drive / "temp.mac"); });
  bool playing = false;
  at_ms(ended + 200, [] { std::strcpy(newlevel, "&temp.mac"); });
  at_ms(ended + 300, [&] { playing = macplay == 1 && macabort == 2 && newlevel[0] == 0; });
  quit_at(ended + 5000);
  run_game();
  EXPECT_TRUE(started);
  EXPECT_TRUE(written);
  EXPECT_TRUE(playing);
  EXPECT_EQ(curlevel, std::string(mapboard)) << "a command key acted as a game key";
}

bool drive_has(const fs::path& drive, const std::string& lower_name) {
  for (const auto& entry : fs::directory_iterator(drive)) {
    std::string name = entry.path().filename().string();
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (name == lower_name) return true;
  }
  return false;
}

TEST_F(PlayLoop, CaptureKeyWritesTheNumberedPictureAndHidesTheMemoryFigure) {
  quit_at(type_keys_at(200, {Key::C, Key::C, Key::C, Key::D5}) + 300);
  run_game();
  EXPECT_TRUE(drive_has(drive, "screen5.raw"));
  EXPECT_TRUE(drive_has(drive, "screen5.map"));
  EXPECT_EQ(swrite, 1);
}

// A demo plays a recorded macro; a key or the macro's end stops it in that pass.
TEST_F(PlayLoop, DemoEndsWithItsMacroOrAtAKey) {
  // Recorded: Right held for 1.3 s, then the end sequence.
  const std::uint64_t recording = type_keys_at(200, {Key::M, Key::M, Key::R});
  at_ms(recording + 200, [this] { machine->keyboard().host_key(Key::Right, true); });
  at_ms(recording + 1500, [this] { machine->keyboard().host_key(Key::Right, false); });
  quit_at(type_keys_at(recording + 2000, {Key::M, Key::M, Key::E}) + 300);
  run_game();
  ASSERT_TRUE(fs::exists(drive / "temp.mac"));

  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "key" : "macro end");
    start_map();
    macabort = 0;
    playmac("temp.mac");
    ASSERT_EQ(macplay, 1);
    const pc::Ticks start = machine->now();
    s16 passes_at_key = 0;
    if (typed) {
      type_at(500, Key::G);
      at_ms(500, [&] { passes_at_key = gamecount; });
    }
    play(1);
    EXPECT_EQ(gameover, 1);
    EXPECT_EQ(macplay, 0);
    EXPECT_EQ(countobj(MAPDEMO), 1) << "no demo banner";
    const double seconds = double(machine->now() - start) / pc::kPitHz;
    if (typed) {
      EXPECT_LT(seconds, 0.7);
      EXPECT_LE(gamecount, passes_at_key + 2);
    } else {
      EXPECT_GT(seconds, 1.2);
    }
  }
}

// "*" asks for its song whatever plays; "#" only when no song plays (in the WORX build a song
// always counts as playing).
TEST_F(PlayLoop, SongDirectivesLeaveTheBoard) {
  struct Case {
    const char* directive;
    bool asked_while_playing;
  };
  using Songs = std::vector<std::string>;
  for (const Case& c : {Case{"*song.cmf", true}, Case{"#song.cmf", false}}) {
    SCOPED_TRACE(c.directive);
    gameover = 0;
    const bool asked = c.asked_while_playing || sb_playing() == 0;
    at_ms(200, [&] {
      test::songs_asked().clear();
      std::strcpy(newlevel, c.directive);
    });
    quit_at(600);
    run_game();
    EXPECT_EQ(newlevel[0], 0);
    EXPECT_EQ(curlevel, std::string(mapboard));
    EXPECT_EQ(test::songs_asked(), asked ? Songs{"song.cmf"} : Songs{});
  }
}

// The song of the checkpoint she starts at is asked for as the play starts.
TEST_F(PlayLoop, TheStartingCheckpointsSongIsAskedForAsPlayStarts) {
  const s16 c = findcheckpt(pl.level);
  ASSERT_NE(c, 0);
  if (objs[c].text != nullptr) pc::dos_free(objs[c].text);
  const char song[] = "*start.cmf";
  objs[c].text = static_cast<char*>(pc::dos_alloc(sizeof song));
  ASSERT_NE(objs[c].text, nullptr);
  std::memcpy(objs[c].text, song, sizeof song);
  test::songs_asked().clear();
  std::vector<std::string> asked_at_start;
  at_ms(100, [&] { asked_at_start = test::songs_asked(); });
  quit_at(300);
  run_game();
  EXPECT_EQ(asked_at_start, std::vector<std::string>{"start.cmf"});
}

// A restored game is shown around her restored position at once, not scrolled there.
TEST_F(PlayLoop, RestoringCentresTheViewOnTheRestoredPlayer) {
  const s16 saved_x = objs[0].x, saved_y = objs[0].y;
  ASSERT_TRUE(saveslot(0, "TEST"));
  lastslot = 0;
  objs[0].x = s16(saved_x < 1024 ? saved_x + 1000 : saved_x - 1000);
  const s16 want_x = s16(std::clamp((saved_x - scrnxs * 8) & ~7, 0, (128 - scrnxs) * 16));
  const s16 want_y = s16(std::clamp(saved_y + 16 - scrnys * 8, 0, (65 - scrnys) * 16));
  s16 away_x = 0, restored_x = 0, restored_y = 0, origin_x = 0, origin_y = 0;
  at_ms(100, [&] { away_x = gamevp->originx; });
  type_keys_at(200, {Key::R, Key::Enter});
  at_ms(700, [&] {
    restored_x = objs[0].x;
    restored_y = objs[0].y;
    origin_x = gamevp->originx;
    origin_y = gamevp->originy;
  });
  quit_at(900);
  run_game();
  ASSERT_EQ(restored_x, saved_x);
  ASSERT_EQ(restored_y, saved_y);
  EXPECT_GT(std::abs(away_x - want_x), 500) << "the view did not start away from the saved place";
  EXPECT_EQ(origin_x, want_x);
  EXPECT_EQ(origin_y, want_y);
}

// Entering a level from the map and coming back: only the score (and on the way back the gems)
// pass between boards.
struct LevelCase {
  const char* name;
  s16 level;          // the number of the checkpoint touched on the map
  const char* board;  // the board it names
  s16 gems;           // gems found in the level
  bool checkpoint_stays;
};

TEST_F(PlayLoop, EnteringAndLeavingALevelCarriesScoreAndGems) {
  for (const LevelCase& c : {LevelCase{"done", 1, "1.ry1", 0, false},
                             LevelCase{"gem found", 2, "2.ry1", 1, false},
                             LevelCase{"three gems found", 2, "2.ry1", 3, false},
                             LevelCase{"no gem", 2, "2.ry1", 0, true},
                             LevelCase{"no such checkpoint", 30, "1.ry1", 0, true}}) {
    SCOPED_TRACE(c.name);
    start_map();
    const s16 map_checkpoints = countobj(CHECKPT);
    const s16 gate = findcheckpt(c.level);
    const s16 gate_xd = gate ? objs[gate].xd : 0, gate_yd = gate ? objs[gate].yd : 0;
    at_ms(200, [&] {
      pl.level = c.level;
      pl.score = 70000;
      std::strcpy(newlevel, c.board);
    });
    // A level-entry text may stay up to 4 s, or until a key.
    bool entered = false;
    at_ms(5000, [&] {
      entered = curlevel == std::string(c.board) && pl.level == c.level && pl.score == 70000 &&
                fs::exists(drive / "temp") && newlevel[0] == 0;
      addscore(5, objs[0].x, objs[0].y);
      for (s16 i = 0; i < c.gems; ++i) addinv(INV_GEM);
      std::strcpy(newlevel, "!");
    });
    // The bottom line lasts 80 passes, counted once the level-entry text is gone.
    std::string bottom;
    at_ms(9200, [&] { bottom = botmsg; });
    quit_at(10000);
    run_game();
    EXPECT_TRUE(entered);
    EXPECT_EQ(curlevel, std::string("temp"));
    EXPECT_FALSE(fs::exists(drive / "temp"));
    EXPECT_EQ(pl.score, 70005);
    EXPECT_EQ(invcount(INV_GEM), c.gems);
    EXPECT_EQ(countobj(CHECKPT), map_checkpoints - (c.checkpoint_stays ? 0 : 1));
    if (c.checkpoint_stays && gate != 0) {
      EXPECT_EQ(pl.level, 0);
      EXPECT_EQ(objs[0].x, gate_xd);
      EXPECT_EQ(objs[0].y, gate_yd);
      EXPECT_EQ(bottom, "YOU LEFT WITHOUT FINDING A GEM!");
    }
  }
}

// A checkpoint that names a board that is not there, or a level's exit with no board to return
// to, leaves the game as it is and says so.
TEST_F(PlayLoop, AMissingBoardIsRefusedBeforeAnythingIsCleared) {
  struct Case {
    const char* directive;
    const char* message;
  };
  for (const Case& c : {Case{"9.ry1", "BOARD 9.ry1 NOT FOUND"}, Case{"!", "NO BOARD TO RETURN TO"}}) {
    SCOPED_TRACE(c.directive);
    start_map();
    const s16 objects = numobjs;
    s16 x = 0, y = 0;
    at_ms(200, [&] {
      x = objs[0].x;
      y = objs[0].y;
      std::strcpy(newlevel, c.directive);
    });
    std::string bottom;
    bool kept = false;
    at_ms(600, [&] {
      bottom = botmsg;
      kept = numobjs == objects && objs[0].x == x && objs[0].y == y && newlevel[0] == 0;
    });
    quit_at(1000);
    run_game();
    EXPECT_EQ(bottom, c.message);
    EXPECT_TRUE(kept);
    EXPECT_EQ(curlevel, std::string(mapboard));
    EXPECT_FALSE(fs::exists(drive / "temp"));
  }
}

// The whole program: a new game from the menu shows the map in the game window; a confirmed
// quit goes back to the menu, which Escape leaves.
TEST(PlayProgram, NewGameShowsTheMapAndQuitsBackToTheMenu) {
  const fs::path dir = own_test_dir("play_test_out");
  EXPECT_EQ(test::run_new_game(dir), 0) << "the program did not end through the menu; frames in " << dir;
  EXPECT_GT(test::play_area_colours(host::read_png(dir / "start.png")), 3u)
      << "no board in the play area of " << dir / "start.png";
}

}  // namespace
}  // namespace rysa

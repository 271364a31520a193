// The menu windows (cursor, hot keys, colours, idle time-out), the quit question, the page
// views of a board and their keys, the noise maker's keys and the demo runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/shm.h"
#include "game/sound.h"
#include "game/win.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_menu.h"
#include "shell/verdan_play.h"
#include "tests/game/test_dirs.h"
#include "tests/game/vga_world.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::test {
namespace {

namespace fs = std::filesystem;
using pc::Key;

struct Menu : ::testing::Test {
  fs::path drive;
  std::unique_ptr<pc::Machine> machine;
  bool rescued = false;  // a fallback key had to end the routine under test

  Menu() {
    drive = own_test_dir("menu_drive");
    fs::remove_all(drive);
    fs::create_directories(drive);
    for (const char* name : {xshafile, dmafile, introboard})
      fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / name, drive / name);
    pc::MachineConfig cfg;
    cfg.drive = drive;
    machine = std::make_unique<pc::Machine>(cfg);
  }

  void SetUp() override {
    start_vga_world();
    stopmac();
    setpagemode(0);
  }

  void TearDown() override {
    stopmac();
    end_vga_world();
  }

  ~Menu() override {
    machine.reset();
    fs::remove_all(drive);
  }

  pc::Scheduler::EventId at_ms(std::uint64_t ms, std::function<void()> fn) {
    return machine->scheduler().at(machine->now() + pc::ticks_from_ms(ms), std::move(fn));
  }
  void hold_at(std::uint64_t ms, Key k, std::uint64_t held_ms = 30) {
    at_ms(ms, [this, k] { machine->keyboard().host_key(k, true); });
    at_ms(ms + held_ms, [this, k] { machine->keyboard().host_key(k, false); });
  }
  void type_at(std::uint64_t ms, Key k) { hold_at(ms, k); }
  // Keys typed 150 ms apart (about three clock ticks) from ms on; the time after the last.
  std::uint64_t type_keys_at(std::uint64_t ms, const std::vector<Key>& keys) {
    for (Key k : keys) {
      type_at(ms, k);
      ms += 150;
    }
    return ms;
  }
  // Ctrl and a letter: the control codes 1 to 26.
  void ctrl_at(std::uint64_t ms, Key k) {
    at_ms(ms, [this] { machine->keyboard().host_key(Key::LeftCtrl, true); });
    hold_at(ms + 10, k);
    at_ms(ms + 60, [this] { machine->keyboard().host_key(Key::LeftCtrl, false); });
  }
  // A key typed late, in case the routine did not end on the test's keys; end_case takes it
  // back when it was not needed, so it cannot reach the next case.
  void rescue_at(std::uint64_t ms, Key k) {
    rescue_ids.push_back(at_ms(ms, [this, k] {
      rescued = true;
      machine->keyboard().host_key(k, true);
    }));
    rescue_ids.push_back(at_ms(ms + 30, [this, k] { machine->keyboard().host_key(k, false); }));
  }
  void end_case() {
    for (auto id : rescue_ids) machine->scheduler().cancel(id);
    rescue_ids.clear();
    rescued = false;
  }
  std::vector<pc::Scheduler::EventId> rescue_ids;

  // Colour index of pixel (x, y) on the shown page (VGA).
  int pixel(int x, int y) const {
    return machine->video().plane_byte(x & 3, u16(pageshow * 0x4000 + y * 80 + x / 4));
  }
  std::vector<int> block(int x0, int y0, int w, int h) const {
    std::vector<int> out;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) out.push_back(pixel(x, y));
    return out;
  }
  int count_in(int x0, int y0, int w, int h, int colour) const {
    int n = 0;
    for (int v : block(x0, y0, w, h)) n += v == colour;
    return n;
  }
};

// --- domenu ---

// A menu of one heading and five items; the keys of the items, then two extra keys.
constexpr char kText[] = "7CHOOSE:\r2ONE\r3TWO\r4THREE\r5FOUR\r6FIVE\r";
constexpr char kKeys[] = "ABCDE\x04Z";
constexpr s16 kX = 9, kIndent = 24;
// The window's inner area: x 8 * kX + 8, y 64 + 8.
constexpr int kInnerX = 8 * kX + 8, kInnerY = 72;
constexpr int kCursorX = kInnerX + ((kIndent - 12) & ~7);
int row_y(int row) { return kInnerY + 8 + 8 * row; }

s16 run_menu(s16 idle = 0) { return domenu(kText, kKeys, 1, 5, idle, kIndent, kX, 8); }

struct KeysCase {
  const char* name;
  std::vector<Key> keys;  // typed 150 ms apart (about three clock ticks)
  s16 result;
};

TEST_F(Menu, CursorMovesAndStopsAtTheEndsAndKeysChoose) {
  const KeysCase cases[] = {
      {"Enter takes the first item", {Key::Enter}, 'A'},
      {"Space takes the highlighted item", {Key::Down, Key::Down, Key::Space}, 'C'},
      {"Up at the top stays on the first item", {Key::Up, Key::Up, Key::Enter}, 'A'},
      {"down past the end stays on the last item",
       {Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Enter}, 'E'},
      {"right and left move like down and up", {Key::Right, Key::Right, Key::Left, Key::Enter}, 'B'},
      {"an item's key, whatever the cursor", {Key::Down, Key::D}, 'D'},
      {"a lower-case key is taken upper-cased", {Key::B}, 'B'},
      {"an extra key without an item", {Key::Z}, 'Z'},
      {"keys of no item are ignored", {Key::X, Key::D1, Key::Enter}, 'A'},
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    rescue_at(type_keys_at(200, c.keys) + 2000, Key::A);
    EXPECT_EQ(run_menu(), c.result);
    EXPECT_EQ(key, c.result) << "the result is also left in key";
    EXPECT_FALSE(rescued);
    end_case();
  }
}

TEST_F(Menu, ExtraControlKeyAndFireButton) {
  ctrl_at(200, Key::D);
  rescue_at(2000, Key::A);
  EXPECT_EQ(run_menu(), 4);

  hold_at(200, Key::Down);
  hold_at(400, Key::LeftShift, 120);  // fire chooses the highlighted item
  rescue_at(2000, Key::A);
  EXPECT_EQ(run_menu(), 'B');
  EXPECT_FALSE(rescued);
}

TEST_F(Menu, EscapeIsQuitWhereQuitIsAKey) {
  type_at(200, Key::Escape);
  rescue_at(1500, Key::Enter);
  EXPECT_EQ(domenu("7?\r4GO ON\r4QUIT\r", "GQ", 1, 2, 0, 20, 13, 6), 'Q');
  EXPECT_FALSE(rescued);
}

TEST_F(Menu, MovesComeAtMostEveryOtherTick) {
  // Two presses within one tick move once; the same two presses three ticks apart move twice.
  type_at(200, Key::Down);
  type_at(240, Key::Down);
  type_at(600, Key::Enter);
  EXPECT_EQ(run_menu(), 'B');
  type_at(200, Key::Down);
  type_at(365, Key::Down);
  type_at(600, Key::Enter);
  EXPECT_EQ(run_menu(), 'C');
}

TEST_F(Menu, LinesInTheirColoursAndTheCursorOnTheHighlightedRow) {
  type_at(200, Key::Down);
  type_at(400, Key::Down);
  std::vector<int> on_row3, left_row1, never_row5;
  at_ms(900, [&] {
    on_row3 = block(kCursorX, row_y(3), 6, 6);
    left_row1 = block(kCursorX, row_y(1), 6, 6);
    never_row5 = block(kCursorX, row_y(5), 6, 6);
  });
  type_at(1000, Key::Enter);
  ASSERT_EQ(run_menu(), 'C');

  // In VGA a text colour c is drawn with palette entry (c & 7) + 8.
  const int colours[] = {7, 2, 3, 4, 5, 6};
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    const int x0 = row == 0 ? kInnerX + 4 : kInnerX + kIndent + 4;
    EXPECT_GT(count_in(x0, row_y(row), 30, 6, colours[row] + 8), 5);
    for (int other : colours) {
      if (other == colours[row]) continue;
      EXPECT_EQ(count_in(x0, row_y(row), 30, 6, other + 8), 0) << other;
    }
  }
  EXPECT_EQ(left_row1, never_row5) << "the cursor left its old row as the window's background";
  EXPECT_NE(on_row3, never_row5) << "no cursor on the highlighted row";
  EXPECT_GT(std::count(on_row3.begin(), on_row3.end(), 15), 0) << "the cursor takes the heading's colour";
}

TEST_F(Menu, IdleMenuGivesDemoAfter300TicksAndAMoveRestartsTheWait) {
  u16 start = *myclock;
  EXPECT_EQ(run_menu(1), 'D');
  const s16 plain = s16(*myclock - start);
  EXPECT_GE(plain, 301);
  EXPECT_LE(plain, 304);

  type_at(11000, Key::Down);  // about 200 ticks in
  start = *myclock;
  EXPECT_EQ(run_menu(1), 'D');
  const s16 moved = s16(*myclock - start);
  EXPECT_GE(moved, 200 + 301);
  EXPECT_LE(moved, 200 + 306);
}

TEST_F(Menu, WithoutIdleTheMenuWaits) {
  type_at(25000, Key::Enter);  // over 400 ticks
  EXPECT_EQ(run_menu(0), 'A');
}

// --- rmenu ---

TEST_F(Menu, MainMenuHiddenKeysAndAnAbandonedRestore) {
  for (s32& score : hiscore) score = 10000000;  // no score here makes the table
  std::string at_menu, after_restore, in_test_play, after_test_play;
  s16 playing = -1;
  auto level = [] { return std::string(curlevel); };
  ctrl_at(500, Key::D);  // the editor (a stand-in that returns at once)
  at_ms(1500, [&] { at_menu = level(); });
  type_at(2000, Key::R);
  type_at(2600, Key::Escape);  // out of the slot chooser: nothing restored
  at_ms(3500, [&] { after_restore = level(); });
  ctrl_at(4000, Key::T);  // test play of the board that is loaded
  at_ms(6000, [&] {
    in_test_play = level();
    playing = gameover == 0 && gamecount > 10;
  });
  type_at(7000, Key::Escape);
  type_at(7300, Key::Y);
  at_ms(9000, [&] { after_test_play = level(); });
  type_at(10000, Key::Q);
  rescue_at(20000, Key::Escape);
  rmenu();
  EXPECT_FALSE(rescued);
  EXPECT_EQ(at_menu, introboard);
  EXPECT_EQ(after_restore, introboard);
  EXPECT_EQ(playing, 1);
  EXPECT_EQ(in_test_play, "") << "the test play empties the board's name";
  EXPECT_EQ(after_test_play, "") << "the board played stays loaded";
}

// --- askquit ---

TEST_F(Menu, QuitQuestionAnswers) {
  const KeysCase cases[] = {
      {"Y", {Key::Y}, 1},
      {"N", {Key::N}, 0},
      {"Enter takes YES, where the cursor starts", {Key::Enter}, 1},
      {"down to NO and Enter", {Key::Down, Key::Enter}, 0},
      {"Escape does not close it; N does", {Key::Escape, Key::N}, 0},
      {"Escape, then Y", {Key::Escape, Key::Y}, 1},
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    rescue_at(type_keys_at(200, c.keys) + 1500, Key::N);
    EXPECT_EQ(askquit(), c.result);
    EXPECT_FALSE(rescued);
    end_case();
  }
}

// --- pageview ---

struct Pages : Menu {
  // Three regions of 20 by 13 cells, each filled with its own tile. A page shows its region
  // from a cell corner, so screen pixels (20, 20) and (300, 180) show pixels (4, 4) and
  // (12, 4) of a tile; the play area shows the same tile pixels at (92, 92) and (100, 92) when
  // its origin is (40, 88).
  static constexpr s16 kTiles[3] = {4, 27, 31};  // back wall, water, dirt
  int colour[3][2] = {};
  std::shared_ptr<std::vector<int>> samples = std::make_shared<std::vector<int>>();

  void SetUp() override {
    Menu::SetUp();
    for (int r = 0; r < 3; ++r) {
      fill(0, 0, BOARD_XS - 1, BOARD_YS - 1, kTiles[r]);
      objs[0].x = 160;
      objs[0].y = 160;
      setorigin();
      ASSERT_EQ(gamevp->originx, 40);
      ASSERT_EQ(gamevp->originy, 88);
      drawboard();
      colour[r][0] = pixel(92, 92);
      colour[r][1] = pixel(100, 92);
    }
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b)
        ASSERT_TRUE(colour[a][0] != colour[b][0] || colour[a][1] != colour[b][1]) << a << " " << b;
    fill(0, 0, BOARD_XS - 1, BOARD_YS - 1, 0);
    for (int r = 0; r < 3; ++r) fill(20 * r, 0, 20 * r + 19, 12, kTiles[r]);
    objs[0].y = 600;  // Rysa away from the pages
  }
  static void fill(int c0, int r0, int c1, int r1, s16 tile) {
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) bd[c][r] = u16(tile);
  }
  static s16 page(s16 n, s16 region, s16 next) {
    const s16 o = addobj(CHECKPT, s16(320 * region), 0);
    objs[o].cnt = n;
    objs[o].xd = next;
    return o;
  }
  // Which region the whole screen shows, -1 for none.
  int region_shown() const {
    for (int r = 0; r < 3; ++r)
      if (pixel(20, 20) == colour[r][0] && pixel(300, 180) == colour[r][1]) return r;
    return -1;
  }
  // Samples the region shown every 50 ms from `from` to `to`.
  void sample(std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t t = from; t <= to; t += 50) at_ms(t, [this] { samples->push_back(region_shown()); });
  }
  // The regions shown, one entry per change.
  std::vector<int> shown() const {
    std::vector<int> out;
    for (int r : *samples)
      if (out.empty() || out.back() != r) out.push_back(r);
    return out;
  }
};

TEST_F(Pages, ChainFollowsEachCheckpointsNextPageUntil0) {
  page(6, 1, 0);
  page(5, 2, 6);  // the same number twice: the last one in table order counts
  page(5, 0, 6);
  const vptype kept = *gamevp;
  sample(0, 7000);
  type_at(2500, Key::Space);
  type_at(5000, Key::Space);
  rescue_at(9000, Key::Space);
  pageview(5);
  EXPECT_FALSE(rescued);
  // A fade changes the palette, not the picture: one page follows the other.
  EXPECT_EQ(shown(), (std::vector<int>{-1, 0, 1, -1})) << "region 0, then region 1, then the game window";
  EXPECT_EQ(scrnxs, 15);
  EXPECT_EQ(scrnys, 11);
  EXPECT_EQ(gamevp->originx, kept.originx);
  EXPECT_EQ(gamevp->width, kept.width);
}

TEST_F(Pages, KeysAndFireOfThePagesFirst18TicksAreDropped) {
  page(5, 0, 0);
  std::vector<int> at_2s;
  type_at(1000, Key::Space);  // the page has been up for a few ticks only
  at_ms(2200, [&] { at_2s.push_back(region_shown()); });
  hold_at(2300, Key::LeftShift, 120);  // fire after 18 ticks ends the page
  rescue_at(8000, Key::Space);
  pageview(5);
  EXPECT_FALSE(rescued);
  EXPECT_EQ(at_2s, std::vector<int>{0}) << "an early key ended the page";
}

TEST_F(Pages, FireHeldFromBeforeCountsOnlyAfterItsRelease) {
  page(5, 0, 0);
  std::vector<int> at_3s;
  hold_at(500, Key::LeftShift, 2000);  // held through the first 18 ticks and beyond
  at_ms(2800, [&] { at_3s.push_back(region_shown()); });
  hold_at(3200, Key::LeftShift, 120);
  rescue_at(8000, Key::Space);
  pageview(5);
  EXPECT_FALSE(rescued);
  EXPECT_EQ(at_3s, std::vector<int>{0}) << "a held button ended the page";
}

TEST_F(Pages, MissingPageFadesBackToTheGameWindowWithoutAKey) {
  page(5, 0, 0);
  const u16 start = *myclock;
  pageview(42);
  EXPECT_LT(s16(*myclock - start), 40) << "waited for something";
  EXPECT_EQ(region_shown(), -1);
  EXPECT_EQ(scrnxs, 15);
  EXPECT_EQ(scrnys, 11);
}

TEST_F(Pages, NoiseMakerPageEndsOnEnterOrEscapeOnly) {
  page(kPageNoise, 1, 0);
  std::vector<int> before_escape;
  type_at(1500, Key::D1);
  type_at(1700, Key::Q);
  type_at(1900, Key::Space);
  at_ms(2300, [&] { before_escape.push_back(region_shown()); });
  type_at(2500, Key::Escape);
  rescue_at(8000, Key::Enter);
  pageview(kPageNoise);
  EXPECT_FALSE(rescued);
  EXPECT_EQ(before_escape, std::vector<int>{1});
}

TEST(NoiseMaker, EachKeyPlaysItsEffect) {
  struct Case {
    s16 key;
    s16 sound;
  };
  const Case cases[] = {{'1', 1},  {'0', 10}, {'=', 12}, {'Q', 13}, {'q', 13}, {']', 24},
                        {'A', 25}, {'\'', 35}, {'Z', 36}, {'/', 45}, {3, 48},   {6, 51},
                        {13, 0},   {27, 0},   {' ', 0},  {0, 0},    {200, 0}};
  for (const Case& c : cases) EXPECT_EQ(noise_sound(c.key), c.sound) << "key " << c.key;
}

// --- dodemo ---

void write_file(const fs::path& path, std::vector<u8> bytes) {
  FILE* f = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST_F(Menu, MissingDemoMacroEndsTheDemosAtOnce) {
  rescue_at(20000, Key::Space);
  dodemo();
  EXPECT_FALSE(rescued);
  EXPECT_EQ(macaborted, 1);
  EXPECT_EQ(macplay, 0);
  EXPECT_STREQ(curlevel, demoboard[0]);
}

TEST_F(Menu, SingleDemoRepeatsUntilAKeyStopsItInThatPass) {
  // Right held for five frames, then let go: a demo of six passes.
  write_file(drive / demoname[0], {0x01, 0x01, 0x05, 0x01, 0x00});
  int starts = 0, banners = 0;
  s16 last_macplay = 0;
  u16 key_clock = 0;
  for (std::uint64_t t = 0; t < 12000; t += 10) {
    at_ms(t, [&] {
      if (macplay != 0 && last_macplay == 0 && ++starts == 3) {
        key_clock = *myclock;
        machine->keyboard().host_key(Key::Space, true);
        at_ms(30, [this] { machine->keyboard().host_key(Key::Space, false); });
      }
      if (macplay != 0 && countobj(MAPDEMO) == 1) ++banners;
      last_macplay = macplay;
    });
  }
  rescue_at(15000, Key::Space);
  dodemo();
  EXPECT_FALSE(rescued);
  EXPECT_EQ(starts, 3) << "the demo should start over until the key";
  EXPECT_GT(banners, 0) << "no demo banner";
  EXPECT_EQ(macaborted, 1);
  EXPECT_LE(s16(*myclock - key_clock), 2) << "the key did not stop the demo at once";
  EXPECT_EQ(demonum, 1) << "the stopped demo counts as run";
}

}  // namespace
}  // namespace rysa::test

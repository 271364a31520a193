// The menu windows (cursor, hot keys, colours, idle time-out), the main menu's hidden keys and
// the quit question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/sound.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_menu.h"
#include "shell/verdan_play.h"
#include "tests/game/menu_fixture.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::test {
namespace {

namespace fs = std::filesystem;
using pc::Key;

// --- domenu ---

// A menu of one heading and five items; the keys of the items, then two extra keys.
constexpr char kText[] = "7CHOOSE:\r2ONE\r3TWO\r4THREE\r5FOUR\r6FIVE\r";
// The codes pair with the items in order, so A belongs to ONE and E to FIVE, while code 4 (Ctrl-D)
// and Z have no line of their own. The hex escape ends at Z only because Z is not a hex digit; a
// letter from A to F there would be read as part of the number.
constexpr char kKeys[] = "ABCDE\x04Z";
constexpr s16 kX = 9, kIndent = 24;
// The window's inner area: x 8 * kX + 8, y 64 + 8.
constexpr int kInnerX = 8 * kX + 8, kInnerY = 72;
// The indent less 12 is rounded down to a multiple of 8: 24 - 12 = 12 becomes 8, so the cursor is
// looked for at x = 80 + 8 = 88.
constexpr int kCursorX = kInnerX + ((kIndent - 12) & ~7);
// Row 0 is the heading at y = 80; items 1 to 5 follow at 88 to 120.
int row_y(int row) { return kInnerY + 8 + 8 * row; }

// An idle of 0 makes the menu wait for a key without a time-out.
s16 run_menu(s16 idle = 0) { return domenu(kText, kKeys, 1, 5, idle, kIndent, kX, 8); }

// Shared by the menu and the quit question: result is a key code for the first, and 1 or 0 for the
// second.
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
    // The events must be queued before the menu is called, because the call returns only once a
    // choice is made. The fallback key A also gives 'A', which some cases expect, so only the
    // rescued flag tells a real pass from a rescue.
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
  // Code 4 comes back as it is, although no item carries it.
  EXPECT_EQ(run_menu(), 4);

  hold_at(200, Key::Down);
  hold_at(400, Key::LeftShift, 120);  // fire chooses the highlighted item
  rescue_at(2000, Key::A);
  EXPECT_EQ(run_menu(), 'B');
  // The flag is not cleared between the two menus, so this one check covers both.
  EXPECT_FALSE(rescued);
}

TEST_F(Menu, EscapeIsQuitWhereQuitIsAKey) {
  type_at(200, Key::Escape);
  // Enter would choose GO ON and return 'G', so a rescue cannot pass for the expected 'Q'.
  rescue_at(1500, Key::Enter);
  EXPECT_EQ(domenu("7?\r4GO ON\r4QUIT\r", "GQ", 1, 2, 0, 20, 13, 6), 'Q');
  EXPECT_FALSE(rescued);
}

TEST_F(Menu, MovesComeAtMostEveryOtherTick) {
  // Two presses within one tick move once; the same two presses three ticks apart move twice.
  type_at(200, Key::Down);
  // The first press is released at 230 ms, so this is a second press and not a held key, yet it
  // comes only 40 ms after the first, less than a tick of about 55 ms.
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
  // Taken while the menu is still waiting, 100 ms before Enter ends it.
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
    // The heading starts at the inner edge, the items after the indent.
    const int x0 = row == 0 ? kInnerX + 4 : kInnerX + kIndent + 4;
    EXPECT_GT(count_in(x0, row_y(row), 30, 6, colours[row] + 8), 5);
    for (int other : colours) {
      if (other == colours[row]) continue;
      EXPECT_EQ(count_in(x0, row_y(row), 30, 6, other + 8), 0) << other;
    }
  }
  // Row 5 is never highlighted, so it serves as the sample of plain background.
  EXPECT_EQ(left_row1, never_row5) << "the cursor left its old row as the window's background";
  EXPECT_NE(on_row3, never_row5) << "no cursor on the highlighted row";
  EXPECT_GT(std::count(on_row3.begin(), on_row3.end(), 15), 0) << "the cursor takes the heading's colour";
}

TEST_F(Menu, IdleMenuGivesDemoAfter300TicksAndAMoveRestartsTheWait) {
  u16 start = *myclock;
  EXPECT_EQ(run_menu(1), 'D');
  // The cast to 16 bits keeps the difference right when the clock wraps: from 65500 to 265 gives
  // 301.
  const s16 plain = s16(*myclock - start);
  EXPECT_GE(plain, 301);
  EXPECT_LE(plain, 304);

  type_at(11000, Key::Down);  // about 200 ticks in
  start = *myclock;
  EXPECT_EQ(run_menu(1), 'D');
  const s16 moved = s16(*myclock - start);
  // Had the move not restarted the wait, the menu would have ended near 301 ticks instead of 501.
  EXPECT_GE(moved, 200 + 301);
  EXPECT_LE(moved, 200 + 306);
}

TEST_F(Menu, WithoutIdleTheMenuWaits) {
  // At about 18.2 ticks a second this is some 455 ticks, well past the 300 of the idle limit, so a
  // time-out would have returned 'D' first.
  type_at(25000, Key::Enter);  // over 400 ticks
  EXPECT_EQ(run_menu(0), 'A');
}

// --- rmenu ---

TEST_F(Menu, MainMenuHiddenKeysAndAnAbandonedRestore) {
  for (s32& score : hiscore) score = 10000000;  // no score here makes the table
  std::string at_menu, after_restore, in_test_play, after_test_play;
  // Stays -1 if the check during the test play never runs, which the comparison with 1 then
  // reports.
  s16 playing = -1;
  // Returns a copy, since the board's name changes again before the checks at the end.
  auto level = [] { return std::string(curlevel); };
  ctrl_at(500, Key::D);  // the editor, left at once
  type_at(1000, Key::Escape);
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
  // Ends the main menu; all times here count from before the call, so each step needs the earlier
  // ones to be finished by then.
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
    // N answers 0, as several cases expect, so the rescued flag has to be checked besides the
    // result.
    rescue_at(type_keys_at(200, c.keys) + 1500, Key::N);
    EXPECT_EQ(askquit(), c.result);
    EXPECT_FALSE(rescued);
    end_case();
  }
}

}  // namespace
}  // namespace rysa::test

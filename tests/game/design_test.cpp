// The level editor's keys against the board and object table they change, the object menu,
// and what it does with hostile names, a full table and a failing write.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "pc/dos.h"
#include "shell/verdan_board.h"
#include "world/refresh.h"
#include "tests/game/design_fixture.h"

namespace rysa::test {
namespace {

using Key = pc::Key;
namespace fs = std::filesystem;

// One row of a test table. The loops run before on a freshly built board, pass inputs to edit, and
// call check after the editor has ended, so check sees the final state and nothing in between.
struct Case {
  const char* name;
  // May be null, and the loops test it before calling. It runs after board_with_player, so objects
  // it puts stay in the new table.
  std::function<void()> before;  // on the board with the player at (kCol, kRow)
  std::vector<In> inputs;        // Escape follows
  std::function<void()> check;
};

// Copies at namespace scope, column 20 and row 30, so that PX and PY below can use them outside
// the fixture.
constexpr s16 C = Editor::kCol, R = Editor::kRow;

// Stores t as the whole cell word, so bits outside CELL_TILE are overwritten too.
void fill_row(s16 row, u16 t) {
  for (s16 x = 0; x < BOARD_XS; ++x) bd[x][row] = t;
}

// SetUp runs once for the whole table, with only board_with_player repeated between rows. A row
// that depends on pl therefore sets the fields it needs itself.
TEST_F(Editor, KeysChangeTheBoard) {
  const Case cases[] = {
      {"Space writes the brush, 1 at entry, under the cursor", nullptr, {k(Key::Space)},
       [] {
         EXPECT_EQ(tile(C, R), 1);
         EXPECT_EQ(tile(C + 1, R), 0);
       }},
      {"K takes the tile under the cursor as the brush", [] { bd[C][R] = kBrick; },
       {k(Key::K), k(Key::Right), k(Key::Space)}, [] { EXPECT_EQ(tile(C + 1, R), kBrick); }},
      {"arrows move one cell", nullptr,
       {k(Key::Up), k(Key::Left), k(Key::Left), k(Key::Space)},
       [] { EXPECT_EQ(tile(C - 2, R - 1), 1); }},
      {"Shift moves half a screen", nullptr, {sh(Key::Right), sh(Key::Down), k(Key::Space)},
       [] { EXPECT_EQ(tile(C + scrnxs / 2, R + scrnys / 2), 1); }},
      {"the cursor stops at the last column and row",
       [] { board_with_player(127, 63); }, {k(Key::Right), k(Key::Down), k(Key::Space)},
       [] { EXPECT_EQ(tile(127, 63), 1); }},
      {"the cursor stops at column and row 0", [] { board_with_player(0, 0); },
       {sh(Key::Left), sh(Key::Up), k(Key::Space)}, [] { EXPECT_EQ(tile(0, 0), 1); }},
      {"paint mode paints every cell passed until Tab again", nullptr,
       {k(Key::Tab), k(Key::Right), k(Key::Right), k(Key::Right), k(Key::Tab), k(Key::Right)},
       [] {
         // Tab paints the start cell and each Right paints the cell it enters: columns 20 to 23.
         // The second Tab comes before the last Right, so column 24 stays 0.
         for (s16 x = C; x <= C + 3; ++x) EXPECT_EQ(tile(x, R), 1) << x;
         EXPECT_EQ(tile(C + 4, R), 0);
         EXPECT_EQ(tile(C - 1, R), 0);
       }},
      {"H fills a whole row of one tile, edge to edge", nullptr, {k(Key::H)},
       [] {
         // The row starts as one run of tile 0, so the fill has to reach columns 0 and 127 without
         // running past either end.
         for (s16 x = 0; x < BOARD_XS; ++x) EXPECT_EQ(tile(x, R), 1) << x;
         EXPECT_EQ(tile(C, R - 1), 0);
         EXPECT_EQ(tile(C, R + 1), 0);
       }},
      {"H stops at the first other tile each way",
       [] {
         // Bricks at columns 17 and 22 enclose the run 18 to 21 around the cursor. Column 25 holds
         // the same tile as the run but lies behind a brick, so it shows whether the fill jumps
         // over a barrier.
         bd[C - 3][R] = kBrick;
         bd[C + 2][R] = kBrick;
         bd[C + 5][R] = 0;
       },
       {k(Key::H)},
       [] {
         EXPECT_EQ(tile(C - 3, R), kBrick);
         for (s16 x = C - 2; x <= C + 1; ++x) EXPECT_EQ(tile(x, R), 1) << x;
         EXPECT_EQ(tile(C + 2, R), kBrick);
         EXPECT_EQ(tile(C + 5, R), 0);
       }},
      {"H replaces a run of another tile", [] { fill_row(R, kBrick); },
       {k(Key::H)}, [] { EXPECT_EQ(tile(0, R), 1); EXPECT_EQ(tile(127, R), 1); }},
      {"Enter picks a tile by name, in any case, and writes it", nullptr,
       {k(Key::Enter), t("brick"), k(Key::Enter), k(Key::Right), k(Key::Space)},
       [] {
         EXPECT_EQ(tile(C, R), kBrick);
         // Space on the next cell shows that the name also became the brush, beyond the one cell
         // written at the prompt.
         EXPECT_EQ(tile(C + 1, R), kBrick);
       }},
      {"a name that no tile has changes neither brush nor cell",
       [] { bd[C][R] = kBrick; },
       {k(Key::Enter), t("NOSUCH"), k(Key::Enter), k(Key::Right), k(Key::Space)},
       [] {
         EXPECT_EQ(tile(C, R), kBrick);
         // The brush is still the entry value 1; a failed lookup must not leave a half-chosen tile
         // in it.
         EXPECT_EQ(tile(C + 1, R), 1);
       }},
      {"an empty name changes nothing", [] { bd[C][R] = kBrick; },
       {k(Key::Enter), k(Key::Enter)}, [] { EXPECT_EQ(tile(C, R), kBrick); }},
      {"Enter at once at Put: uses the last name again", nullptr,
       {k(Key::Enter), t("BRICK"), k(Key::Enter), k(Key::K), k(Key::Right), k(Key::Enter),
        k(Key::Enter)},
       [] { EXPECT_EQ(tile(C + 1, R), kBrick); }},
      {"Z with yes clears board and objects",
       [] {
         bd[5][5] = kBrick;
         put(APPLE, 3, 3);
       },
       {k(Key::Z), t("yes"), k(Key::Enter)},
       [] {
         EXPECT_EQ(tile(5, 5), 0);
         // The count is 1, not 0, because the player is object 0 and outlives a clear.
         EXPECT_EQ(numobjs, 1);
       }},
      {"Z with no, or nothing, keeps them",
       [] {
         bd[5][5] = kBrick;
         put(APPLE, 3, 3);
       },
       {k(Key::Z), t("no"), k(Key::Enter), k(Key::Z), k(Key::Enter)},
       [] {
         EXPECT_EQ(tile(5, 5), kBrick);
         EXPECT_EQ(numobjs, 2);
       }},
      {"Escape at Clear? keeps them even after a yes typed",
       [] { bd[5][5] = kBrick; }, {k(Key::Z), t("y"), k(Key::Escape)},
       [] { EXPECT_EQ(tile(5, 5), kBrick); }},
      {"a yes/no question starts empty, whatever name was typed before",
       [] {
         // The name typed at L starts with y. If the question took it over as its default, Enter
         // alone at Z or N would count as yes and wipe this cell and the apple.
         bd[5][5] = kBrick;
         put(APPLE, 3, 3);
       },
       {k(Key::L), t("yard.ry1"), k(Key::Enter), k(Key::Z), k(Key::Enter), k(Key::N),
        k(Key::Enter)},
       [] {
         EXPECT_EQ(tile(5, 5), kBrick);
         EXPECT_EQ(numobjs, 2);
       }},
      {"a name typed at an escaped prompt is not the next default", nullptr,
       {k(Key::S), t("one.ry1"), k(Key::Enter), k(Key::L), t("two.ry1"), k(Key::Escape),
        k(Key::S), k(Key::Enter)},
       [this] {
         // The second S is answered with Enter alone and must reuse one.ry1, the last name
         // accepted. Had the escaped two.ry1 become the default, a file of that name would now
         // exist.
         EXPECT_TRUE(fs::exists(drive / "one.ry1"));
         EXPECT_FALSE(fs::exists(drive / "two.ry1"));
       }},
      {"N with Y starts a new board", [] {
         bd[5][5] = kBrick;
         put(APPLE, 3, 3);
       },
       {k(Key::N), t("Y"), k(Key::Enter)},
       [] {
         EXPECT_EQ(tile(5, 5), 0);
         EXPECT_EQ(numobjs, 1);
       }},
      {"V gives the empty inventory item 0, clears score and level",
       [] {
         pl.numinv = 0;
         pl.score = 500;
         pl.level = 3;
       },
       {k(Key::V)},
       [] {
         // With nothing held, V adds an item; with something held, as in the next row, it empties
         // the inventory instead.
         EXPECT_EQ(invheld(), 1);
         EXPECT_EQ(pl.score, 0);
         EXPECT_EQ(pl.level, 0);
       }},
      {"V empties a held inventory and heals", [] {
         // Zeroed first because the row before ends with an item held. Both items added here must
         // be gone after V.
         pl.numinv = 0;
         addinv(3);
         addinv(3);
         pl.health = 2;
       },
       {k(Key::V)},
       [] {
         EXPECT_EQ(invheld(), 0);
         EXPECT_EQ(pl.health, 6);
       }},
      {"other keys do nothing", [] { bd[C][R] = kBrick; },
       {k(Key::Q), k(Key::Semicolon), k(Key::F)},
       [] {
         EXPECT_EQ(tile(C, R), kBrick);
         EXPECT_EQ(numobjs, 1);
       }},
  };
  // The order matters: board_with_player clears the object table, so it has to come before the
  // row's own objects, and the check has to wait until edit returns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board_with_player(kCol, kRow);
    if (c.before) c.before();
    edit(c.inputs);
    c.check();
  }
}

// The objects at a pixel position, live or killed.
int objects_at(s16 x, s16 y) {
  int n = 0;
  // Entries of kind KILLME are skipped. Object 0 is counted like the others, so the player's own
  // cell gives at least 1.
  for (s16 o = 0; o < numobjs; ++o) n += objs[o].x == x && objs[o].y == y && objs[o].kind != KILLME;
  return n;
}

// Returns the lowest index of that kind, or -1 for none. 0 cannot mean "none" because it is the
// player's index, which is why callers assert a result above 0.
s16 first_of(s8 kind) {
  for (s16 o = 0; o < numobjs; ++o)
    if (objs[o].kind == kind) return o;
  return -1;
}

// The object menu: O, then its key.
std::vector<In> menu(Key key, std::vector<In> then = {}) {
  std::vector<In> in = {k(Key::O), k(key)};
  in.insert(in.end(), then.begin(), then.end());
  return in;
}

// The fields of the object editor: kind, state, xd, yd, counter.
std::vector<In> fields(const char* kind, const char* stat = "", const char* xd = "",
                       const char* yd = "", const char* cnt = "") {
  // An empty string sends Enter alone, which leaves that field as it was. Five Enters are sent in
  // any case, so later values stay in step with their prompts: fields("key", "", "4") gives seven
  // inputs, five of them Enter.
  std::vector<In> in;
  for (const char* f : {kind, stat, xd, yd, cnt}) {
    if (*f) in.push_back(t(f));
    in.push_back(k(Key::Enter));
  }
  return in;
}

// Joins input sequences in typing order. A bare brace list cannot be an operand of +, so callers
// spell out std::vector<In>{...}.
std::vector<In> operator+(std::vector<In> a, const std::vector<In>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Objects are placed in pixels, 16 to a cell, so the start cell (20, 30) is at (320, 480).
constexpr s16 PX = 16 * C, PY = 16 * R;

TEST_F(Editor, ObjectMenuChangesTheObjectTable) {
  const Case cases[] = {
      {"A and a kind name places an object of that kind, with its size", nullptr,
       menu(Key::A, fields("apple", "2", "-3", "70000", "5")),
       [] {
         const s16 o = first_of(APPLE);
         // A failed ASSERT inside a lambda leaves that lambda alone, so the remaining rows of the
         // table still run.
         ASSERT_GT(o, 0);
         EXPECT_EQ(objs[o].x, PX);
         EXPECT_EQ(objs[o].y, PY);
         EXPECT_EQ(objs[o].stat, 2);
         EXPECT_EQ(objs[o].xd, -3);
         // 70000 is 65536 + 4464, so the field ends up as 4464.
         EXPECT_EQ(objs[o].yd, s16(70000 & 0xFFFF)) << "low 16 bits";
         EXPECT_EQ(objs[o].cnt, 5);
         EXPECT_EQ(objs[o].xl, kindxl[APPLE]);
         EXPECT_EQ(objs[o].yl, kindyl[APPLE]);
       }},
      {"A keeping KILLME adds nothing lasting", nullptr, menu(Key::A, fields("")),
       [] { EXPECT_EQ(numobjs, 1); }},
      {"A with an unknown kind name keeps KILLME", nullptr,
       menu(Key::A, fields("NOSUCHKIND")), [] { EXPECT_EQ(numobjs, 1); }},
      {"D deletes the object on the cursor cell", [] { put(APPLE, C + 1, R); },
       std::vector<In>{k(Key::Right)} + menu(Key::D),
       [] {
         EXPECT_EQ(numobjs, 1);
         EXPECT_EQ(first_of(APPLE), -1);
       }},
      {"D on the player's cell deletes nothing", nullptr, menu(Key::D),
       [] {
         // The cursor starts on the player, so D does find an object there and has to pass it
         // over.
         EXPECT_EQ(numobjs, 1);
         EXPECT_EQ(objs[0].kind, PLAYER);
       }},
      {"D takes the last of two objects on a cell",
       [] {
         // The order of these two calls decides the result: KEY is added after APPLE, so KEY is
         // the one D must take.
         put(APPLE, C + 1, R);
         put(KEY, C + 1, R);
       },
       std::vector<In>{k(Key::Right)} + menu(Key::D),
       [] {
         EXPECT_NE(first_of(APPLE), -1);
         EXPECT_EQ(first_of(KEY), -1);
       }},
      {"M edits the fields and keeps what is left empty",
       [] {
         // One row above the player, so that M works on this object and not on object 0. The
         // values 7 and 9 are there to survive the fields left empty.
         const s16 o = put(APPLE, C, R - 1);
         objs[o].stat = 7;
         objs[o].cnt = 9;
       },
       std::vector<In>{k(Key::Up)} + menu(Key::M, fields("key", "", "4")),
       [] {
         const s16 o = first_of(KEY);
         ASSERT_GT(o, 0);
         EXPECT_EQ(objs[o].stat, 7);
         EXPECT_EQ(objs[o].xd, 4);
         EXPECT_EQ(objs[o].cnt, 9);
       }},
      {"K then O moves the marked object",
       [] { put(APPLE, C + 1, R); },
       std::vector<In>{k(Key::Right)} + menu(Key::K) + std::vector<In>{k(Key::Down)} + menu(Key::O),
       [] {
         // The mark is set at pixel (336, 480) and the cursor then goes down one cell, so the
         // object must leave there and appear once at (336, 496).
         EXPECT_EQ(objects_at(PX + 16, PY), 0);
         EXPECT_EQ(objects_at(PX + 16, PY + 16), 1);
       }},
      {"K then P copies every field", [] {
         const s16 o = put(APPLE, C + 1, R);
         objs[o].stat = 3;
         objs[o].cnt = 8;
       },
       std::vector<In>{k(Key::Right)} + menu(Key::K) + std::vector<In>{k(Key::Down)} + menu(Key::P),
       [] {
         EXPECT_EQ(objects_at(PX + 16, PY), 1);
         EXPECT_EQ(objects_at(PX + 16, PY + 16), 1);
         // A copy is added at the end of the table, so the last entry is the new one and not the
         // original.
         const s16 o = numobjs - 1;
         EXPECT_EQ(objs[o].kind, APPLE);
         EXPECT_EQ(objs[o].stat, 3);
         EXPECT_EQ(objs[o].cnt, 8);
       }},
      {"Y -16 looks up and places objects 16 pixels above the cell", [] { put(APPLE, C, R - 1); },
       std::vector<In>{k(Key::Y), t("-16"), k(Key::Enter)} + menu(Key::D) +
           menu(Key::A, fields("KEY")),
       [] {
         // The apple in row 29 is at y 464. With the cursor still in row 30, the offset gives 480
         // - 16 = 464, so D finds it and the new KEY lands at the same height.
         EXPECT_EQ(first_of(APPLE), -1);
         const s16 o = first_of(KEY);
         ASSERT_GT(o, 0);
         EXPECT_EQ(objs[o].y, PY - 16);
       }},
      {"other keys change nothing", [] { put(APPLE, C, R); }, menu(Key::X),
       [] { EXPECT_EQ(numobjs, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board_with_player(kCol, kRow);
    // K leaves its mark in copyobj. Without this reset, a mark from an earlier row would refer to
    // an entry of a table that has since been rebuilt.
    copyobj = 0;
    if (c.before) c.before();
    edit(c.inputs);
    c.check();
  }
}

TEST_F(Editor, TextsAreTypedOnTheBoardAndCopiesOwnTheirs) {
  // A text message placed with a text, copied, and the first one deleted.
  edit(menu(Key::A, fields("TEXT6", "", "4", "1")) + std::vector<In>{t("HELLO"), k(Key::Enter)});
  // The text is typed after the five field prompts, so the sequence above ends with it rather than
  // with a field.
  const s16 o = first_of(TEXT6);
  ASSERT_GT(o, 0);
  ASSERT_NE(objs[o].text, nullptr);
  EXPECT_STREQ(objs[o].text, "HELLO");
  // Six pixels a letter: HELLO is 30 wide.
  EXPECT_EQ(objs[o].xl, 6 * 5) << "sized from the text";
  EXPECT_GT(count_in(gamevp->x, gamevp->y, gamevp->width, gamevp->height, 12), 0)
      << "drawn in colour 4 (bright)";

  // Each edit call enters the editor anew with the cursor on the player's cell. The copy goes one
  // cell right, then the cursor returns to delete the first text.
  edit(menu(Key::K) + std::vector<In>{k(Key::Right)} + menu(Key::P) +
       std::vector<In>{k(Key::Left)} + menu(Key::D));
  ASSERT_EQ(numobjs, 2);
  EXPECT_EQ(objs[1].x, PX + 16);
  // The first object is gone by now, so this text has to be the copy's own.
  ASSERT_NE(objs[1].text, nullptr);
  EXPECT_STREQ(objs[1].text, "HELLO");

  // Editing the copy's text replaces it: an empty default typed over.
  edit(std::vector<In>{k(Key::Right)} + menu(Key::M, fields("")) + std::vector<In>{t("BYE"), k(Key::Enter)});
  EXPECT_STREQ(objs[1].text, "BYE");
  // The width follows the new text, 18 pixels instead of 30.
  EXPECT_EQ(objs[1].xl, 6 * 3);
}

TEST_F(Editor, TouchesAreNotDeliveredWhileEditing) {
  // The player stands on an apple, a checkpoint, a token and an ant: nothing is eaten, set or
  // bitten.
  put(APPLE, kCol, kRow);
  // Its count of 4 differs from the level 1 set below, so a delivered touch would show in
  // pl.level.
  const s16 cp = put(CHECKPT, kCol, kRow);
  objs[cp].cnt = 4;
  put(TOKEN, kCol, kRow);
  put(BIGANT, kCol, kRow);
  pl.level = 1;
  pl.health = 5;
  // Taken before editing; an eaten apple or token would lower it.
  const s16 before = numobjs;
  edit({k(Key::Right), k(Key::Left), k(Key::Space)});
  EXPECT_EQ(numobjs, before);
  EXPECT_EQ(pl.level, 1);
  EXPECT_EQ(pl.health, 5) << "not bitten";
  EXPECT_EQ(objs[0].kind, PLAYER);
}

TEST_F(Editor, DevicesShowMarkersOnlyInTheEditor) {
  // A door, pad, bridge builder and checkpoint on an empty board.
  const s16 marks[][2] = {{2, 2}, {4, 2}, {6, 2}, {8, 2}};
  const s8 kinds[] = {DOOR, PAD, BRIDGER, CHECKPT};
  for (int i = 0; i < 4; ++i) objs[put(kinds[i], marks[i][0], marks[i][1])].cnt = 7;
  // Counts the pixels that differ from the block's first one, so a plain block gives 0. The marks
  // are two columns apart, which keeps the 16-pixel-wide blocks from overlapping.
  const auto busy = [this, &marks](int i) {
    const int sx = gamevp->x + 16 * marks[i][0] - gamevp->originx;
    const int sy = gamevp->y + 16 * marks[i][1] - gamevp->originy;
    const std::vector<int> px = block(sx, sy, 16, 24);
    return std::count_if(px.begin(), px.end(), [&](int v) { return v != px.front(); });
  };
  // Puts the view at the board's top left corner, so the marks in columns 2 to 8 are on screen
  // whatever the view was before.
  gamevp->originx = gamevp->originy = 0;
  drawboard();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(busy(i), 0) << "invisible in play: " << kindname[kinds[i]];
  // Set by hand because design() is not called here; the flag alone must switch the markers on.
  designflag = 1;
  drawboard();
  for (int i = 0; i < 4; ++i) EXPECT_GT(busy(i), 0) << "marked in the editor: " << kindname[kinds[i]];
  designflag = 0;
}

TEST_F(Editor, HostileNamesAndAFullTableLoseNothing) {
  bd[5][5] = kBrick;
  put(APPLE, 3, 3);
  {
    std::ofstream(drive / "SHORT.RY1") << "not a board";
  }
  // Path parts, a drive letter, a base name of 13 characters, device names with and without an
  // extension, two dots, and a four-letter extension.
  const char* names[] = {"..\\MENU.RY1", "C:X", "A/B", "TOOLONGNAME12", "PRN", "A.B.C", "NUL.RY1",
                         "X.ABCD"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    edit({k(Key::S), t(name), k(Key::Enter)});
    // shows draws the message itself to compare pixels, so it overwrites what the editor left. Ask
    // it once after an edit, before anything else writes to the panel.
    EXPECT_TRUE(shows("BAD NAME"));
    edit({k(Key::L), t(name), k(Key::Enter)});
    EXPECT_TRUE(shows("BAD NAME"));
  }
  edit({k(Key::L), t("MISSING"), k(Key::Enter)});
  EXPECT_TRUE(shows("NOT FOUND"));
  edit({k(Key::L), t("SHORT.RY1"), k(Key::Enter)});
  EXPECT_TRUE(shows("BAD BOARD"));
  // Nothing was written and nothing was lost.
  EXPECT_EQ(std::distance(fs::directory_iterator(drive), fs::directory_iterator()), 4);
  EXPECT_EQ(tile(5, 5), kBrick);
  EXPECT_EQ(numobjs, 2);

  // A full table: A and P add nothing and say so.
  while (addobj(APPLE, 0, 0) != 0) {
  }
  // Moves off the player's cell first, so that the check at the end can look for an empty cell.
  edit(std::vector<In>{k(Key::Right)} + menu(Key::A));
  EXPECT_TRUE(shows("TABLE FULL"));
  edit(menu(Key::K) + std::vector<In>{k(Key::Right)} + menu(Key::P));
  EXPECT_TRUE(shows("TABLE FULL"));
  EXPECT_EQ(numobjs, MAX_OBJS);
  EXPECT_EQ(objects_at(PX + 16, PY), 0);
}

// Binary mode keeps line ends as they are, so files compare byte for byte. A file that cannot be
// opened reads as an empty string.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A board that cannot be written (every side name beside it is taken by a folder) is not
// saved; the earlier board file and the board in memory stay.
TEST_F(Editor, AFailedSaveKeepsTheEarlierFileAndTheBoard) {
  // Read before the folders are made and the save is tried, as the reference for the comparison
  // below.
  const std::string earlier = file_text(drive / introboard);
  for (const char* side : {"$$$", "$$0", "$$1", "$$2", "$$3", "$$4", "$$5", "$$6", "$$7", "$$8", "$$9"})
    fs::create_directories(drive / (std::string("intro.") + side));
  bd[5][5] = kBrick;
  edit({k(Key::S), t(introboard), k(Key::Enter)});
  EXPECT_TRUE(shows("NOT SAVED"));
  EXPECT_EQ(file_text(drive / introboard), earlier);
  EXPECT_EQ(tile(5, 5), kBrick);
  EXPECT_EQ(designflag, 0) << "the editor went on and was left with Escape";
}

// The editor writes a new name or over a board; a file the game needs for itself, or one that
// is not exactly a board, shows BAD NAME and keeps its bytes.
TEST_F(Editor, SavesOnlyUnderANewNameOrOverABoard) {
  bd[5][5] = kBrick;
  const s16 o = put(TXTMSG, 4, 4);
  // Four bytes hold ABC and its closing NUL.
  objs[o].text = static_cast<char*>(pc::dos_alloc(4));
  std::strcpy(objs[o].text, "ABC");
  ASSERT_EQ(trysaveboard("expected"), 0);
  // The bytes of a valid board. The bad boards below differ from it by a single byte: one added,
  // the last one replaced, or the last one missing.
  const std::string saved = file_text(drive / "expected");
  { std::ofstream(drive / "RYSA.BAT", std::ios::binary) << "launcher\r\nrvfileb %1 %2 %3\r\n"; }
  { std::ofstream(drive / "rysa1.cfg", std::ios::binary) << std::string(254, '\0'); }
  { std::ofstream(drive / "longer.ry1", std::ios::binary) << saved << 'x'; }
  { std::ofstream(drive / "nonul.ry1", std::ios::binary) << saved.substr(0, saved.size() - 1) << 'x'; }
  { std::ofstream(drive / "short.ry1", std::ios::binary) << saved.substr(0, saved.size() - 1); }
  fs::create_directories(drive / "folder.ry1");
  const struct {
    const char* name;
    // The file's spelling on the host, which can differ in case from the typed name and matters
    // where the host's file system is case-sensitive.
    const char* host;
    bool saved;
  } cases[] = {
      {"NEW.RY1", "new.ry1", true},    {introboard, introboard, true},  {"EXPECTED", "expected", true},
      {xshafile, xshafile, false},     {dmafile, dmafile, false},       {"RYSA.BAT", "RYSA.BAT", false},
      {"RYSA1.CFG", "rysa1.cfg", false}, {"LONGER.RY1", "longer.ry1", false},
      {"NONUL.RY1", "nonul.ry1", false}, {"SHORT.RY1", "short.ry1", false},
      {"FOLDER.RY1", "folder.ry1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty for a missing file and also for the folder, so the comparison below holds for the
    // folder without reading it.
    const std::string before = fs::is_regular_file(drive / c.host) ? file_text(drive / c.host) : "";
    edit({k(Key::S), t(c.name), k(Key::Enter)});
    EXPECT_EQ(shows("BAD NAME"), !c.saved);
    if (c.saved) {
      const std::string now = file_text(drive / c.host);
      EXPECT_EQ(now.size(), saved.size());
      // Cells are stored column by column, 64 to a column, two bytes each with the low byte first:
      // (5 * 64 + 5) * 2 = 650. The mask drops the top two bits of the word, which are not part of
      // the tile.
      EXPECT_EQ(u8(now[650]) | (u8(now[651]) & 0x3F) << 8, kBrick) << "cell (5, 5)";
    } else {
      EXPECT_EQ(fs::is_regular_file(drive / c.host) ? file_text(drive / c.host) : "", before);
    }
  }
  EXPECT_TRUE(fs::is_directory(drive / "folder.ry1"));
}

// The drive has room for a few bytes only.
struct EditorOnFullDrive : Editor {
  // Replaces the machine in the constructor, before SetUp runs, so the board is set up on the new
  // one. The old machine is released first so that two never exist together.
  EditorOnFullDrive() {
    machine.reset();
    pc::MachineConfig cfg;
    cfg.drive = drive;
    // A board's cells alone take 128 * 64 * 2 = 16384 bytes, so the write must run out of room.
    cfg.drive_free = 1000;
    machine = std::make_unique<pc::Machine>(cfg);
  }
};

TEST_F(EditorOnFullDrive, AShortWriteKeepsTheEarlierFile) {
  const std::string earlier = file_text(drive / introboard);
  bd[5][5] = kBrick;
  edit({k(Key::S), t(introboard), k(Key::Enter)});
  EXPECT_TRUE(shows("NOT SAVED"));
  EXPECT_EQ(file_text(drive / introboard), earlier);
  // Here the side file can be created but not completed, so it must also be removed again.
  EXPECT_FALSE(fs::exists(drive / "intro.$$$"));
  EXPECT_EQ(tile(5, 5), kBrick);
}

TEST_F(Editor, SaveAndLoadKeepCellsObjectsAndTexts) {
  bd[7][9] = kBrick;
  const s16 o = put(TXTMSG, 4, 4);
  objs[o].text = static_cast<char*>(pc::dos_alloc(4));
  std::strcpy(objs[o].text, "ABC");
  // Saved, changed and saved again with Enter at once at Save: (the name last typed), cleared,
  // then loaded by name.
  edit({k(Key::S), t("mine.ry1"), k(Key::Enter), k(Key::Space), k(Key::S), k(Key::Enter),
        k(Key::Z), t("y"), k(Key::Enter), k(Key::L), t("mine.ry1"), k(Key::Enter)});
  // Space wrote this cell between the two saves. Finding it after the clear and the load shows
  // that the second save went to mine.ry1 too.
  EXPECT_EQ(tile(C, R), 1);
  EXPECT_EQ(tile(7, 9), kBrick);
  ASSERT_EQ(numobjs, 2);
  EXPECT_EQ(objs[1].kind, TXTMSG);
  // Z removed the object set up above, so this text was read back from the file.
  ASSERT_NE(objs[1].text, nullptr);
  EXPECT_STREQ(objs[1].text, "ABC");
  EXPECT_STREQ(curlevel, "mine.ry1");
}

}  // namespace
}  // namespace rysa::test

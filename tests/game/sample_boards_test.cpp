// The sample volumes' boards as built: each is a board of its own, every level, start board and
// map plays a song of the volume, whichever checkpoint Rysa comes in by, and no text of a board
// is printed over another. Volume 2's road leads into its levels in their order, each doorway
// in its house under its label, and its ladder is climbed by a player who reacts late.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board_reader.h"
#include "draw_log.h"
#include "handler_fixture.h"
#include "pc/cmf.h"
#include "shell/verdan_board.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

fs::path built() { return fs::path(TEST_BINARY_DIR) / "drive"; }

std::vector<std::uint8_t> bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The boards of the three volumes among the built files, menu boards with a flag.
struct BuiltBoard {
  std::string name;
  bool menu;
};
std::vector<BuiltBoard> sample_boards() {
  std::vector<BuiltBoard> boards;
  const std::regex name(R"(.*\.ry[123])");
  for (const auto& e : fs::directory_iterator(built())) {
    const std::string n = e.path().filename().string();
    if (std::regex_match(n, name)) boards.push_back({n, n.rfind("intro.", 0) == 0});
  }
  std::sort(boards.begin(), boards.end(), [](const BuiltBoard& a, const BuiltBoard& b) { return a.name < b.name; });
  return boards;
}

// Two boards are alike when, among the cells where either shows more than the tile that fills
// its outside (the tile of its last cell), nine in ten or more are the same: a copy, or a copy
// with a few cells changed. Different boards of one kind (two meadows, two menu boards) share
// well under that.
TEST(SampleBoards, NoTwoBoardsAreAlike) {
  const std::vector<BuiltBoard> boards = sample_boards();
  ASSERT_GE(boards.size(), 40u) << "build the sample boards first";
  std::vector<std::vector<u16>> cells;
  for (const BuiltBoard& b : boards) cells.push_back(test::read_board(built() / b.name).tiles);
  for (size_t i = 0; i < boards.size(); ++i) {
    for (size_t j = i + 1; j < boards.size(); ++j) {
      const std::vector<u16>& a = cells[i];
      const std::vector<u16>& b = cells[j];
      int used = 0, same = 0;
      for (size_t c = 0; c < a.size(); ++c) {
        if (a[c] == a.back() && b[c] == b.back()) continue;
        ++used;
        same += a[c] == b[c];
      }
      EXPECT_LT(same * 10, used * 9) << boards[i].name << " and " << boards[j].name << " are alike: " << same
                                     << " of " << used << " cells the same";
    }
  }
}

// The sample boards in the test's drive, loaded as the game loads them.
struct LoadedBoards : test::DrawingTest {
  LoadedBoards() {
    for (const BuiltBoard& b : sample_boards()) copy_from_drive(b.name);
  }
};
struct SampleBoardSongs : LoadedBoards {};

// The song a board plays when Rysa comes in at the checkpoint of level n, as the play loop
// starts it: a "*" directive that names a song file of the volume.
std::string song_at(s16 level) {
  pl.level = level;
  newlevel[0] = 0;
  dolevelsong();
  return newlevel;
}

TEST_F(SampleBoardSongs, EveryBoardButTheMenusPlaysASong) {
  std::set<std::string> songs;
  for (const BuiltBoard& b : sample_boards()) {
    if (b.menu) continue;
    SCOPED_TRACE(b.name);
    loadboard(b.name.c_str());
    // Its own level, and every level whose checkpoint it has: the ways back from the levels.
    std::set<s16> levels = {pl.level};
    for (s16 o = 1; o < numobjs; ++o)
      if (objs[o].kind == CHECKPT && objs[o].cnt < 128) levels.insert(objs[o].cnt);
    for (s16 level : levels) {
      const std::string song = song_at(level);
      ASSERT_FALSE(song.empty()) << "no song at level " << level;
      EXPECT_EQ(song[0], '*') << song << " at level " << level;
      songs.insert(song.substr(1));
    }
  }
  for (const std::string& song : songs) {
    SCOPED_TRACE(song);
    const std::vector<std::uint8_t> image = bytes(built() / song);
    EXPECT_TRUE(pc::cmf_header(image).has_value()) << "no song file";
  }
}

// What an object of the loaded board prints on the play area when it is drawn: its words and
// the rectangle their characters cover (right and bottom edges outside it).
struct PrintedText {
  std::string words;
  int left, top, right, bottom;
  bool overlaps(const PrintedText& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// The character cell of each font: as wide as the font's pitch, as high as its characters.
struct FontCell {
  s16 font;
  int width, height;
};
constexpr FontCell kFontCells[] = {{1, 8, 8}, {2, 6, 6}};

// Every text that the objects of the loaded board print in play, each where its own handler
// prints it.
std::vector<PrintedText> printed_texts() {
  std::vector<PrintedText> texts;
  test::DrawLog log;
  for (s16 o = 0; o < numobjs; ++o) {
    sendmsg(o, MSG_DRAW, 0);
    for (const test::Drawn& d : log.take()) {
      if (d.what != test::Drawn::Print || d.text.empty()) continue;
      const auto cell = std::find_if(std::begin(kFontCells), std::end(kFontCells),
                                     [&d](const FontCell& c) { return c.font == d.font; });
      if (cell == std::end(kFontCells)) {
        ADD_FAILURE() << "\"" << d.text << "\" in font " << d.font;
        continue;
      }
      const int width = cell->width * int(d.text.size());
      texts.push_back({d.text, d.x, d.y, d.x + width, d.y + cell->height});
    }
  }
  return texts;
}

struct SampleBoardTexts : LoadedBoards {};

TEST_F(SampleBoardTexts, NoTwoTextsOfABoardOverlap) {
  size_t seen = 0;
  for (const BuiltBoard& board : sample_boards()) {
    SCOPED_TRACE(board.name);
    loadboard(board.name.c_str());
    const std::vector<PrintedText> texts = printed_texts();
    seen += texts.size();
    for (size_t i = 0; i < texts.size(); ++i) {
      for (size_t j = i + 1; j < texts.size(); ++j) {
        const PrintedText &a = texts[i], &b = texts[j];
        EXPECT_FALSE(a.overlaps(b)) << "\"" << a.words << "\" at (" << a.left << ", " << a.top << ") and \""
                                    << b.words << "\" at (" << b.left << ", " << b.top << ")";
      }
    }
  }
  EXPECT_GT(seen, 100u) << "the boards' texts were not printed";
}

// Volume 2's road: its doorways are the checkpoints that name a board, and each stands in a
// house, under the label that names its level.
struct Road : LoadedBoards {
  Road() { loadboard("0.ry2"); }
  static std::vector<s16> doorways() {
    std::vector<s16> found;
    for (s16 o = 1; o < numobjs; ++o) {
      const objtype& c = objs[o];
      if (c.kind == CHECKPT && c.text != nullptr && std::strchr("*#&!", c.text[0]) == nullptr)
        found.push_back(o);
    }
    std::sort(found.begin(), found.end(), [](s16 a, s16 b) { return objs[a].x < objs[b].x; });
    return found;
  }
  static std::string tile_name(int x, int y) { return tileinfo(bd[x][y]).name; }
};

TEST_F(Road, WalkingRightMeetsTheDoorwaysInLevelOrder) {
  std::vector<int> levels;
  for (s16 d : doorways()) {
    levels.push_back(objs[d].cnt);
    EXPECT_EQ(objs[d].text, std::to_string(objs[d].cnt) + ".ry2") << "doorway " << objs[d].cnt;
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11}));
}

TEST_F(Road, EveryDoorwayStandsInItsHouseUnderItsLabel) {
  const std::vector<PrintedText> labels = printed_texts();
  for (s16 d : doorways()) {
    const objtype& c = objs[d];
    SCOPED_TRACE("doorway " + std::to_string(c.cnt) + " at x " + std::to_string(c.x));
    // Open back wall where she stands in the doorway, a brick lintel over it.
    const int row = c.y / 16;
    for (int x = c.x / 16; x <= (c.x + c.xl - 1) / 16; ++x) {
      EXPECT_EQ(tile_name(x, row), "BACKWALL");
      EXPECT_EQ(tile_name(x, row - 1), "BACKWALL");
      EXPECT_EQ(tile_name(x, row - 2), "BRICK");
      EXPECT_EQ(tile_name(x, row - 3), "BRICK");
    }
    std::vector<std::string> over;
    for (const PrintedText& t : labels)
      if (t.left <= c.x && c.x + c.xl <= t.right && t.bottom <= 16 * (row - 3)) over.push_back(t.words);
    EXPECT_EQ(over, std::vector<std::string>{"LEVEL " + std::to_string(c.cnt)});
  }
}

// The road played tick by tick from the doorway of level 7, where she comes back from that
// level, towards the ladder to the doorways of levels 10 and 11. The ladder is the one that
// stands between the doorways of levels 7 and 8.
struct RoadFromLevel7 : Road {
  s16 ladder = -1;  // its x
  int roofs = 0;    // the top of the houses' lintels
  s16 entered = 0;  // the first level she went into

  RoadFromLevel7() {
    const std::vector<s16> d = doorways();
    const objtype &seven = objs[d[6]], &eight = objs[d[7]];
    for (int x = seven.x / 16; x < eight.x / 16 && ladder < 0; ++x)
      if (tile_name(x, seven.y / 16) == "NIGHTLADDER") ladder = s16(16 * x);
    roofs = 16 * (seven.y / 16 - 3);
  }
  // The board as loaded, and Rysa risen in the doorway.
  void start() {
    loadboard("0.ry2");
    pl.level = 7;
    p_reenter(0);
    for (int i = 0; i < 33; ++i) step(0, 0);
    newlevel[0] = 0;  // the board's song, taken
    entered = 0;
  }
  void step(s16 dx, s16 dy) {
    dx1 = dx;
    dy1 = dy;
    tick();
    if (entered == 0 && (pl.level != 7 || newlevel[0] != 0)) entered = pl.level;
  }
  // Right held until she is `steps` steps of 8 pixels past the ladder (before it if negative).
  void walk_right_until(int steps) {
    for (int i = 0; i < 100 && objs[0].x < ladder + 8 * steps && entered == 0; ++i) step(1, 0);
  }
  // Up held at the ladder, after a walk to it; true once her feet are above the roofs.
  bool climbs() {
    for (int i = 0; i < 150 && entered == 0; ++i) {
      if (objs[0].y + objs[0].yl < roofs) return true;
      step(objs[0].x < ladder ? 1 : objs[0].x > ladder ? -1 : 0, objs[0].x == ladder ? -1 : 0);
    }
    return false;
  }
};

// She walks 8 pixels a tick, about 150 a second: a player who lets go of Right up to half a
// second after she passed the ladder is still on the road, walks back and climbs.
TEST_F(RoadFromLevel7, LettingGoOfRightLateLeavesRoomToComeBackToTheLadder) {
  ASSERT_GE(ladder, 0) << "no ladder between the doorways of levels 7 and 8";
  for (int steps = -3; steps <= 9; ++steps) {
    SCOPED_TRACE("Right let go at x " + std::to_string(ladder + 8 * steps));
    start();
    walk_right_until(steps);
    for (int i = 0; i < 10; ++i) step(0, 0);
    EXPECT_EQ(objs[0].x, ladder + 8 * steps);
    EXPECT_TRUE(climbs()) << "at (" << objs[0].x << ", " << objs[0].y << ")";
    EXPECT_EQ(entered, 0) << "went in at level " << entered;
  }
}

// Up pressed as she comes up to the ladder, with Right still held for a third of a second
// after: she takes hold of the ladder and waits there, and climbs once Right is let go.
TEST_F(RoadFromLevel7, UpWithRightStillHeldTakesHoldOfTheLadder) {
  ASSERT_GE(ladder, 0) << "no ladder between the doorways of levels 7 and 8";
  for (int steps = -3; steps <= -1; ++steps) {
    SCOPED_TRACE("Up pressed at x " + std::to_string(ladder + 8 * steps));
    start();
    walk_right_until(steps);
    for (int i = 0; i < 6 - steps; ++i) step(1, -1);
    EXPECT_EQ(objs[0].x, ladder);
    EXPECT_LT(objs[0].y, objs[findcheckpt(7)].y - 16) << "not on the ladder";
    EXPECT_TRUE(climbs()) << "at (" << objs[0].x << ", " << objs[0].y << ")";
    EXPECT_EQ(entered, 0) << "went in at level " << entered;
  }
}

}  // namespace
}  // namespace rysa

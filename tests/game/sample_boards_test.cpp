// The sample volumes' boards as built: each is a board of its own, and every level, start board
// and map plays a song of the volume, whichever checkpoint Rysa comes in by.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board_reader.h"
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

struct SampleBoardSongs : test::DrawingTest {
  SampleBoardSongs() {
    for (const BuiltBoard& b : sample_boards()) copy_from_drive(b.name);
  }
};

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

}  // namespace
}  // namespace rysa

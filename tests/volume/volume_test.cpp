// One volume's data and program, built once for each volume with that volume's module: its
// files are on the drive, its texts fit their places, and a new game starts on its start board.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "game/uncrunch.h"
#include "host/png_file.h"
#include "pc/api.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "tests/game/volume_run.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

fs::path built_drive() { return fs::path(TEST_BINARY_DIR) / "drive"; }

using test::lines_of;

TEST(Volume, ItsFilesAreOnTheDrive) {
  EXPECT_EQ(std::string(pgmname), "RYSA" + std::to_string(VOLUME));
  for (const char* name : {xshafile, dmafile, mapboard, introboard})
    EXPECT_TRUE(fs::exists(built_drive() / name)) << name;
  for (int i = 0; i < 10; ++i) {
    if (demoboard[i][0] != 0) {
      EXPECT_TRUE(fs::exists(built_drive() / demoboard[i])) << demoboard[i];
    }
  }
  // The saved games and the configuration carry the volume's number.
  EXPECT_EQ(std::string(cfgfname), "rysa" + std::to_string(VOLUME) + ".cfg");
  EXPECT_EQ(std::string(savepfx), "ry" + std::to_string(VOLUME) + "save");
}

TEST(Volume, TextsFitTheirPlaces) {
  EXPECT_EQ(std::strlen(erroraddr), 55u);
  // Loading window: inner area 176 pixels wide; font 1 is 8 pixels a character, font 2 six.
  EXPECT_LE(30 + 8 * int(std::strlen(v_publisher)), 176);
  EXPECT_LE(8 * int(std::strlen(v_title)), 176);
  EXPECT_LE(48 + 6 * int(std::strlen(v_producer)), 176);
  EXPECT_EQ(std::strlen(xbladename), 7u);
  // The menu: a title and one line per item, one key per item and the two hidden keys.
  EXPECT_EQ(lines_of(menu1).size(), std::size_t(menuc) + 1);
  EXPECT_EQ(std::strlen(menu2), std::size_t(menuc) + 2);
  for (int n = 0; n < 32; ++n) {
    ASSERT_NE(leveltxt[n], nullptr) << n;
    for (const auto& l : lines_of(leveltxt[n])) EXPECT_LE(l.size(), 77u) << "level text " << n;
  }
  // The title screen decodes within one text screen; its stream is stored with a NUL behind.
  EXPECT_EQ(RYSAB[b_len], 0);
  pc::Machine m;
  uncrunch(RYSAB, 0xB800, 0, b_len);
  int shown = 0;
  for (u16 cell = 0; cell < 2000; ++cell) shown += pc::peekb(0xB800, u16(2 * cell)) > ' ';
  EXPECT_GT(shown, 100) << "the title screen shows next to nothing";
}

// The whole program: a new game shows the volume's start board in the game window; a confirmed
// quit goes back to the menu, which Escape leaves.
TEST(Volume, NewGameStartsOnTheStartBoard) {
  const fs::path dir = fs::path(TEST_OUT_DIR) / ("volume" + std::to_string(VOLUME));
  EXPECT_EQ(test::run_new_game(dir), 0) << "the program did not end through the menu; frames in " << dir;
  EXPECT_GT(test::play_area_colours(host::read_png(dir / "start.png")), 3u)
      << "no board in the play area of " << dir / "start.png";
}

}  // namespace
}  // namespace rysa

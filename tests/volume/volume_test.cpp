// One volume's data and program, built once for each volume with that volume's module: its
// files are on the drive, its texts fit their places, and a new game starts on its start board.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/sound.h"
#include "game/uncrunch.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "pc/api.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

fs::path built_drive() { return fs::path(TEST_BINARY_DIR) / "drive"; }

// The lines of a text in the message format, each with its CR; "" after the last CR.
std::vector<std::string> lines_of(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r') {
      lines.push_back(line);
      line.clear();
    } else {
      line += *p;
    }
  }
  EXPECT_EQ(line, "") << "text not ended by CR: " << text;
  return lines;
}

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
  fs::remove_all(dir);
  fs::create_directories(dir / "drive");
  fs::copy(built_drive(), dir / "drive", fs::copy_options::recursive);
  default_vgapal(vgapal);
  vocflag = musicflag = 1;
  host::HeadlessConfig config;
  config.machine.drive = dir / "drive";
  config.out = dir;
  config.script =
      "at 1s type \"nnkv\"\n"  // no digital sound, no music, the keyboard, VGA
      "at 8s key press P\n"
      "at 12s frame start.png\n"
      "at 13s key press Escape\n"
      "at 14s key press Y\n"
      "at 16s key press Escape\n"
      "at 30s stop 99\n";
  const int status = host::run_headless(&rysa::main, {pgmname}, config);
  EXPECT_EQ(status, 0) << "the program did not end through the menu; frames in " << dir;
  const pc::Frame start = host::read_png(dir / "start.png");
  std::set<u32> colours;
  for (int y = 24; y < 168; ++y)
    for (int x = 88; x < 304; ++x) colours.insert(start.at(x, y));
  EXPECT_GT(colours.size(), 3u) << "no board in the play area of " << dir / "start.png";
}

}  // namespace
}  // namespace rysa

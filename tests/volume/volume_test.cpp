// One volume's data and program, built once for each volume with that volume's module: its
// files are on the drive, its texts fit their places, and a new game starts on its start board.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/uncrunch.h"
#include "host/png_file.h"
#include "pc/api.h"
#include "pc/machine.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "tests/game/board_reader.h"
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

// --- the maker, as every part of the product names it ---

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  EXPECT_TRUE(in) << p;
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// The characters of a text screen as the build draws it (4000 bytes of cells), row by row.
std::string screen_text(const std::string& name) {
  const std::string cells = read_text(fs::path(TEST_BINARY_DIR) / "generated" / (name + ".cells"));
  std::string text;
  for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
    text += cells[i];
    if (i / 2 % 80 == 79) text += '\n';
  }
  return text;
}

// One address across the product: the volume's error report names it (erroraddr), and so do
// its exit screen, its menu board's ordering page, the catalog's order page and direct-order
// page and the printed order form. The volume's credits name the testers of the catalog's
// staff page.
TEST(Volume, OneAddressAndOneListOfTestersWithTheCatalog) {
  std::vector<std::string> parts;  // "Brightfen Software", the street, ...
  std::string address = erroraddr;
  address.erase(0, address.find_first_not_of(' '));
  for (std::size_t from = 0; from <= address.size();) {
    const std::size_t comma = std::min(address.find(", ", from), address.size());
    parts.push_back(address.substr(from, comma - from));
    from = comma + 2;
  }
  ASSERT_GE(parts.size(), 3u) << address;

  const test::Board menu_board = test::read_board(built_drive() / introboard);
  std::string board_texts;
  for (const auto& o : menu_board.objects) board_texts += o.text + "\n";
  const std::pair<const char*, std::string> places[] = {
      {"the volume's exit screen", screen_text("rysa" + std::to_string(VOLUME) + "_exit")},
      {"the volume's menu board", board_texts},
      {"the catalog's order page", screen_text("launcher/page01")},
      {"the catalog's direct orders", screen_text("launcher/page13")},
      {"the order form", read_text(built_drive() / "ORDER.DOC")},
  };
  for (const auto& [place, text] : places)
    for (const std::string& part : parts) EXPECT_NE(upper(text).find(upper(part)), std::string::npos) << place << ": " << part;

  // The staff page's "Testing ........ the testers", and the credits' line after "PLAY TESTING".
  const std::string staff = screen_text("launcher/page03");
  const std::size_t testing = staff.find("Testing ...");
  ASSERT_NE(testing, std::string::npos);
  const std::string line = staff.substr(testing, staff.find('\n', testing) - testing);
  const std::size_t from = line.find_first_not_of(". ", std::strlen("Testing"));
  const std::string testers = line.substr(from, line.find_last_not_of(' ') + 1 - from);
  std::string credited;
  for (std::size_t i = 0; i + 1 < menu_board.objects.size(); ++i)
    if (menu_board.objects[i].text == "PLAY TESTING") credited = menu_board.objects[i + 1].text;
  EXPECT_EQ(credited, upper(testers));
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

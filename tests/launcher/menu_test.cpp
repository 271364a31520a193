// The picture menu's colours and keys, and the chain batch file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/menu.h"
#include "launcher/screen.h"
#include "pc/console.h"
#include "pc/pit.h"
#include <set>
#include "tests/launcher/launcher_fixture.h"

namespace rysa {
namespace {

using test::read_file;

int component(const std::array<u8, 768>& pal, int colour) { return pal[std::size_t(colour * 3)]; }

// A palette whose red component is `red` everywhere, so each rule shows on its own.
void flat_base(u8 red) {
  basepal.fill(0);
  for (int c = 0; c < 256; ++c) basepal[std::size_t(c * 3)] = red;
}

struct ColourCase {
  int frame;
  int colour;
  int expected;  // red component, from a base of 48 with item 2 selected
};

class MenuColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(MenuColours, FollowTheFadeAndThePulse) {
  flat_base(48);
  std::array<u8, 768> out{};
  menu_colours(GetParam().frame, 2, out);
  EXPECT_EQ(component(out, GetParam().colour), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MenuColours,
    ::testing::Values(
        // sky and title layer: in over the first 32 frames
        ColourCase{0, 160, 0}, ColourCase{16, 3, 24}, ColourCase{31, 11, 46},
        ColourCase{32, 173, 48},
        // items: from frame 32 to 64; unselected at 5/8, selected pulsing from 32/32
        ColourCase{31, 40, 0}, ColourCase{48, 40, 15}, ColourCase{64, 40, 30},
        ColourCase{64, 70, 48}, ColourCase{72, 70, 36},
        // ground: from frame 64 to 96; 3 and 11 are not ground
        ColourCase{63, 0, 0}, ColourCase{80, 31, 24}, ColourCase{96, 12, 48},
        // after frame 96 no fade, the pulse goes on: f = 24 at i mod 16 = 8 (1000), 32 at 0
        ColourCase{1000, 20, 48}, ColourCase{1000, 130, 30}, ColourCase{1000, 70, 36}, ColourCase{1008, 70, 48},
        // never animated
        ColourCase{0, 174, 48}, ColourCase{500, 255, 48}));

TEST(MenuColoursHighlight, SelectedItemsHighlightIsWhiteOnceFadedIn) {
  flat_base(48);
  std::array<u8, 768> out{};
  menu_colours(100, 3, out);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(out[std::size_t(97 * 3 + c)], 63);
  EXPECT_EQ(component(out, 33), 30);  // item 1's highlight is dimmed like its other colours
  menu_colours(48, 3, out);
  EXPECT_EQ(component(out, 97), 31);  // still fading: white x 16 / 32
}

struct KeyCase {
  const char* name;
  std::vector<pc::Key> keys;
  s16 expected;
};

class PictureMenuKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PictureMenuKeys, SelectAndConfirm) {
  pc::Machine m;
  flat_base(40);
  choice = 1;
  for (pc::Key k : GetParam().keys) test::press(m, k);
  picmenu();
  EXPECT_EQ(choice, GetParam().expected);
}

using K = pc::Key;
INSTANTIATE_TEST_SUITE_P(
    Keys, PictureMenuKeys,
    ::testing::Values(
        KeyCase{"LeftAtFirstStays", {K::Left, K::Up, K::PageUp, K::Enter}, 1},
        KeyCase{"RightStopsAtFour", {K::Right, K::Down, K::PageDown, K::Right, K::Right, K::Space}, 4},
        KeyCase{"DigitOnlySelects", {K::D3, K::Enter}, 3},
        KeyCase{"DigitThenArrow", {K::D4, K::Left, K::Enter}, 3},
        KeyCase{"OtherKeysIgnored", {K::D5, K::X, K::D0, K::Enter}, 1},
        KeyCase{"EscapeLeaves", {K::D3, K::Escape}, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Upper-case letters give the bytes that the arrow and page keys' scan codes have.
TEST(PictureMenu, UpperCaseLettersMoveLikeTheArrowKeys) {
  const std::vector<std::pair<std::string, s16>> cases = {
      {"M\r", 2}, {"MPQ\r", 4}, {"MPQH\r", 3}, {"MPQIK\r", 2}, {"mpq\r", 1}};
  for (const auto& [text, expected] : cases) {
    pc::Machine m;
    flat_base(40);
    choice = 1;
    test::type(m, text);
    picmenu();
    EXPECT_EQ(choice, expected) << text;
  }
}

// Channel 2 reload values heard on the speaker, sampled every 100 us for half a second.
std::set<u32> tones_heard(pc::Machine& m) {
  auto heard = std::make_shared<std::set<u32>>();
  for (int i = 0; i < 5000; ++i) {
    m.scheduler().at(m.now() + pc::ticks_from_us(100) * pc::Ticks(i), [&m, heard] {
      const auto drive = m.pit().speaker_drive();
      if (drive.gate && drive.data) heard->insert(drive.count);
    });
  }
  picmenu();
  return *heard;
}

TEST(PictureMenu, ClicksOnlyWhenTheSelectionChanges) {
  const u32 click_low = pc::kPitHz / 5000, click_high = pc::kPitHz / 10000;
  const std::vector<std::pair<std::vector<pc::Key>, bool>> cases = {
      {{K::Left, K::Enter}, false},  // item 1 stays
      {{K::D1, K::Space}, false},
      {{K::Right, K::Enter}, true},
      {{K::Escape}, true}};          // the selection becomes 0
  for (const auto& [keys, clicks] : cases) {
    pc::Machine m;
    flat_base(40);
    choice = 1;
    for (pc::Key k : keys) test::press(m, k);
    const std::set<u32> heard = tones_heard(m);
    EXPECT_EQ(heard.count(click_low) == 1 && heard.count(click_high) == 1, clicks)
        << "first key " << int(keys[0]);
    EXPECT_EQ(heard.size(), clicks ? 2u : 0u);
  }
}

TEST(PictureMenu, UploadsEveryFrameAndKeepsPulsingUntilAKey) {
  pc::Machine m;
  flat_base(40);
  choice = 2;
  // A key after several seconds: the menu never times out.
  m.scheduler().at(m.now() + pc::kPitHz * 5, [&m] { test::press(m, K::Enter); });
  picmenu();
  EXPECT_EQ(choice, 2);
  EXPECT_GE(m.now(), pc::kPitHz * 5);
  // The last frame uploaded is a pulse frame with no fade: item 1 at 5/8.
  EXPECT_EQ(component(workpal, 40), 25);
}

TEST(PictureMenu, FadeawayEndsInBlackThroughWhite) {
  pc::Machine m;
  vgaflag = 1;
  workpal.fill(10);
  fadeaway();
  EXPECT_EQ(workpal, (std::array<u8, 768>{}));
  vgaflag = 0;
  workpal.fill(10);
  fadeaway();  // nothing without a VGA
  EXPECT_EQ(workpal[0], 10);
}

void fill_names() {
  filenames = {"", "rvfile1.EXE", "rvfile2.EXE", "rvfile3.EXE", "rvfilea.bat", "rvfileb.bat"};
}

TEST(ChainBatch, HoldsTheTwoLinesOfTheChosenVolumeOrNothing) {
  const auto dir = test::test_dir();
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "rvfile1.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n"},
      {2, "rvfile2.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n"},
      {3, "rvfile3.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n"},
      {0, ""}};
  for (const auto& [a, expected] : cases) {
    test::write_file(dir / "rvfileb.bat", "old content that must go\r\n");
    pc::MachineConfig config;
    config.drive = dir;
    pc::Machine m(config);
    fill_names();
    writebatch(a);
    EXPECT_EQ(read_file(dir / "rvfileb.bat"), expected) << "choice " << a;
  }
}

TEST(ChainBatch, AFileThatCannotBeCreatedEndsWithARuntimeError) {
  const auto dir = test::test_dir();
  test::fs::create_directory(dir / "rvfileb.bat");  // a folder in the file's place
  pc::MachineConfig config;
  config.drive = dir;
  pc::Machine m(config);
  const int status = pc::run_program(m, [](int, char**) {
    fill_names();
    writebatch(2);
    return 0;
  }, {"LAUNCHER"});
  EXPECT_GT(status, 0);
  std::string row;
  for (int col = 0; col < 80; ++col) row += char(pc::peekb(0xB800, u16(col * 2)));
  EXPECT_EQ(row.rfind("Runtime error " + std::to_string(status), 0), 0u) << row;
}

}  // namespace
}  // namespace rysa

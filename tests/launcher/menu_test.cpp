// The picture menu's colours and keys, and the chain batch file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/menu.h"
#include "launcher/pages.h"
#include "launcher/screen.h"
#include "pc/api.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/pit.h"
#include "pc/video.h"
#include "tests/cut_short.h"
#include "tests/launcher/launcher_fixture.h"

namespace rysa {
namespace {

using test::CutShort;
using test::read_file;
using test::stop_at_each_call;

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
        ColourCase{0, 174, 48}, ColourCase{500, 255, 48}),
    [](const auto& param_info) {
      return "Frame" + std::to_string(param_info.param.frame) + "Colour" +
             std::to_string(param_info.param.colour);
    });

TEST(MenuColoursHighlight, SelectedItemsHighlightIsWhiteOnceFadedIn) {
  flat_base(48);
  std::array<u8, 768> out{};
  menu_colours(100, 3, out);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(out[std::size_t(97 * 3 + c)], 63);
  EXPECT_EQ(component(out, 33), 30);  // item 1's highlight is dimmed like its other colours
  menu_colours(48, 3, out);
  EXPECT_EQ(component(out, 97), 31);  // still fading: white x 16 / 32
}

// The picture keeps to the colour plan: each item is one solid block of its own 32 colours,
// with its highlight colour in more than its frame (its glyph and its label); the sky and the
// title fade in first, the ground below the items last.
TEST(MenuPicture, FollowsTheColourPlan) {
  auto at = [](int x, int y) { return int(menupicture[std::size_t(y * 320 + x)]); };
  int last_right = -1, lowest = 0;
  for (int j = 1; j <= 4; ++j) {
    int left = 320, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (at(x, y) / 32 == j && at(x, y) < 160) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_LE(left, right) << "item " << j;
    EXPECT_GT(left, last_right) << "item " << j << " stands right of the one before";
    last_right = right;
    lowest = std::max(lowest, bottom);
    int highlight = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) {
        ASSERT_EQ(at(x, y) / 32, j) << "item " << j << " at " << x << "," << y;
        highlight += at(x, y) == 32 * j + 1;
      }
    const int frame = 2 * (right - left + 1) + 2 * (bottom - top + 1);
    EXPECT_GT(highlight, frame + 200) << "item " << j << ": a glyph and a label in its highlight";
  }
  for (int y = lowest + 1; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int c = at(x, y);
      ASSERT_TRUE(c < 32 && c != 3 && c != 11) << "the ground at " << x << "," << y << ": colour " << c;
    }
}

// A rectangle of the picture, edges included.
struct Box {
  int left = 320, top = 200, right = -1, bottom = -1;
  void take(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};

// Each item's label, as drawn with its shade, keeps a pixel of its panel (the lower of its two
// dark panels) clear on every side.
TEST(MenuPicture, EachLabelStaysInsideItsPanel) {
  auto at = [](int x, int y) { return int(menupicture[std::size_t(y * 320 + x)]); };
  for (int j = 1; j <= 4; ++j) {
    SCOPED_TRACE("item " + std::to_string(j));
    const int highlight = 32 * j + 1, shade = 32 * j + 2, panel_colour = 32 * j + 4;
    Box item;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (at(x, y) / 32 == j && at(x, y) < 160) item.take(x, y);
    ASSERT_LE(item.left, item.right);
    int frame = 0;  // the frame's width, in the highlight colour all round
    while (at(item.left + frame, (item.top + item.bottom) / 2) == highlight) ++frame;
    const int left = item.left + frame, right = item.right - frame;
    auto holds_panel = [&](int y) {
      for (int x = left; x <= right; ++x)
        if (at(x, y) == panel_colour) return true;
      return false;
    };
    // From the bottom up: the label panel's rows, then the rows between it and the glyph's.
    int y = item.bottom - frame;
    while (y > item.top && !holds_panel(y)) --y;
    while (y > item.top && holds_panel(y)) --y;
    while (y > item.top && !holds_panel(y)) --y;
    Box panel, label;
    for (++y; y <= item.bottom - frame; ++y)
      for (int x = left; x <= right; ++x) {
        if (at(x, y) == panel_colour) panel.take(x, y);
        if (at(x, y) == highlight || at(x, y) == shade) label.take(x, y);
      }
    ASSERT_LE(label.left, label.right) << "no label";
    EXPECT_GT(label.left, panel.left);
    EXPECT_LT(label.right, panel.right);
    EXPECT_GT(label.top, panel.top);
    EXPECT_LT(label.bottom, panel.bottom);
  }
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

// Samples of the DAC's red component of some colours, taken every `step` of virtual time.
struct DacSamples {
  std::vector<pc::Ticks> when;
  std::vector<std::vector<u8>> red;  // per colour asked for
};

std::shared_ptr<DacSamples> sample_dac(pc::Machine& m, std::vector<int> colours, pc::Ticks step, int count) {
  auto out = std::make_shared<DacSamples>();
  out->red.resize(colours.size());
  for (int i = 0; i < count; ++i) {
    m.scheduler().at(m.now() + step * pc::Ticks(i), [&m, out, colours] {
      out->when.push_back(m.now());
      for (std::size_t c = 0; c < colours.size(); ++c) out->red[c].push_back(m.video().dac(colours[c])[0]);
    });
  }
  return out;
}

// The values in order, each run of equal values taken once.
std::vector<int> changes(const std::vector<u8>& values) {
  std::vector<int> out;
  for (u8 v : values)
    if (out.empty() || out.back() != v) out.push_back(v);
  return out;
}

TEST(PictureMenu, UploadsEveryFrameAndKeepsPulsingUntilAKey) {
  pc::Machine m;
  flat_base(40);
  choice = 2;
  // A key after eight seconds, long after the fade-in: the menu never times out.
  m.scheduler().at(m.now() + pc::kPitHz * 8, [&m] { test::press(m, K::Enter); });
  const auto samples = sample_dac(m, {64, 0}, pc::ticks_from_ms(2), 4000);
  picmenu();
  EXPECT_EQ(choice, 2);
  EXPECT_GE(m.now(), pc::kPitHz * 8);
  ASSERT_EQ(samples->when.size(), 4000u);

  // The pulse of the selected item, f = 24 ... 32 in 32nds of the base 40.
  std::vector<int> ladder;
  for (int f = 24; f <= 32; ++f) ladder.push_back(40 * f / 32);
  std::set<int> seen_late;
  std::vector<u8> late;
  for (std::size_t i = 0; i < samples->when.size(); ++i) {
    if (samples->when[i] < pc::kPitHz * 6) continue;
    EXPECT_EQ(samples->red[1][i], 40) << "the ground stays faded in";
    seen_late.insert(samples->red[0][i]);
    late.push_back(samples->red[0][i]);
  }
  EXPECT_EQ(seen_late, std::set<int>(ladder.begin(), ladder.end())) << "every level of the pulse, to the end";
  // A new frame every upload: each change moves one step along the ladder.
  const std::vector<int> steps = changes(late);
  ASSERT_GT(steps.size(), 16u);
  for (std::size_t i = 1; i < steps.size(); ++i) {
    const auto a = std::find(ladder.begin(), ladder.end(), steps[i - 1]);
    const auto b = std::find(ladder.begin(), ladder.end(), steps[i]);
    ASSERT_EQ(std::abs(int(a - b)), 1) << steps[i - 1] << " to " << steps[i];
  }
  // The ground is black at first and fades in.
  EXPECT_EQ(samples->red[1][0], 0);
  // The last frame uploaded is a pulse frame with no fade: item 1 at 5/8.
  EXPECT_EQ(component(workpal, 40), 25);
}

TEST(PictureMenu, FadeawayEndsInBlackThroughWhite) {
  pc::Machine m;
  vgaflag = 1;
  workpal.fill(10);
  const auto samples = sample_dac(m, {0, 255}, pc::ticks_from_us(500), 6000);
  fadeaway();
  m.idle(pc::ticks_from_ms(1));  // the samples still due
  EXPECT_EQ(workpal, (std::array<u8, 768>{}));
  // Seventeen steps from the picture to white, then sixteen greys down to black.
  std::vector<int> expected = {0};  // the DAC before the first upload
  for (int v = 16; v >= 0; --v) expected.push_back(63 - (63 - 10) * v / 16);
  for (int v = 15; v >= 0; --v) expected.push_back(4 * v);
  std::vector<int> dedup;
  for (int v : expected)
    if (dedup.empty() || dedup.back() != v) dedup.push_back(v);
  EXPECT_EQ(changes(samples->red[0]), dedup);
  EXPECT_EQ(changes(samples->red[1]), dedup) << "the last chunk as well";

  vgaflag = 0;
  workpal.fill(10);
  fadeaway();  // nothing without a VGA
  EXPECT_EQ(workpal[0], 10);
}

// The tones the speaker is given from now on, in order, as frequencies, with the time each
// one starts; a tone that stops is followed by 0.
struct Tone {
  pc::Ticks start;
  int hz;
};

std::shared_ptr<std::vector<Tone>> tones_given(pc::Machine& m, pc::Ticks span) {
  auto out = std::make_shared<std::vector<Tone>>();
  const pc::Ticks step = pc::ticks_from_us(20);
  for (pc::Ticks t = 0; t < span; t += step) {
    m.scheduler().at(m.now() + t, [&m, out] {
      const auto drive = m.pit().speaker_drive();
      const bool on = drive.gate && drive.data;
      const int hz = on ? int((pc::kPitHz + drive.count / 2) / drive.count) : 0;
      const bool changed = out->empty() ? on
                           : on   ? out->back().hz == 0 || out->back().start != drive.start
                                  : out->back().hz != 0;
      if (changed) out->push_back({on ? drive.start : m.now(), hz});
    });
  }
  return out;
}

TEST(Sweeps, EachStepIsAFreshRandomToneOfAMillisecondInItsBand) {
  // The console's generator gives every new machine the same numbers.
  std::vector<int> r;
  {
    pc::Machine m;
    for (int i = 0; i < 100; ++i) r.push_back(pc::con_random(2000));
  }
  struct Case {
    const char* name;
    void (*sweep)();
    std::vector<int> i;  // the steps, in order
  };
  std::vector<int> down, up;
  for (int i = 1; i <= 100; ++i) down.push_back(i);
  for (int i = 50; i >= 1; --i) up.push_back(i);
  for (const Case& c : {Case{"down", sweepdown, down}, Case{"up", sweepup, up}}) {
    pc::Machine m;
    const std::size_t n = c.i.size();
    const auto heard = tones_given(m, pc::ticks_from_ms(120));
    c.sweep();
    m.idle(pc::ticks_from_ms(120));
    ASSERT_EQ(heard->size(), n + 1) << c.name;
    for (std::size_t k = 0; k < n; ++k) {
      const int hz = r[k] + 2000 - 20 * c.i[k];
      EXPECT_NEAR((*heard)[k].hz, hz, hz / 100 + 1) << c.name << " step " << k;
      const pc::Ticks lasted = (*heard)[k + 1].start - (*heard)[k].start;
      EXPECT_NEAR(double(lasted), double(pc::ticks_from_ms(1)), double(pc::ticks_from_us(60)))
          << c.name << " step " << k;
    }
    EXPECT_EQ(heard->back().hz, 0) << c.name << ": the speaker is off afterwards";
  }
}

// A BIOS that reports a given display combination code.
u8 g_display_code = 0;
pc::Isr g_bios_video = nullptr;

void display_code_video() {
  pc::Regs& r = pc::isr_regs();
  if (r.ax == 0x1A00) {
    r.set_al(0x1A);
    r.bx = g_display_code;
    return;
  }
  g_bios_video();
}

TEST(Isvga, AVgaWithAMonochromeOrAColourDisplayCounts) {
  const std::vector<std::pair<u8, u8>> cases = {{7, 1}, {8, 1}, {2, 0}, {4, 0}, {0x0B, 0}, {0, 0}};
  for (const auto& [code, expected] : cases) {
    pc::Machine m;
    g_bios_video = pc::getvect(0x10);
    g_display_code = code;
    pc::setvect(0x10, display_code_video);
    vgaflag = 9;
    isvga();
    EXPECT_EQ(vgaflag, expected) << "display code " << int(code);
  }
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

// Stopped at each of its DOS calls, the launcher leaves the old chain batch file or the new
// one, whole.
TEST(ChainBatch, AStopAtAnyCallLeavesTheOldFileOrTheNew) {
  const auto dir = test::test_dir();
  pc::MachineConfig config;
  config.drive = dir;
  pc::Machine m(config);
  const CutShort c{dir, {"rvfileb.bat"},
                   [&] {
                     test::write_file(dir / "rvfileb.bat", "rvfile1.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n");
                     fill_names();
                   },
                   [] { writebatch(3); }};
  EXPECT_GE(stop_at_each_call(m, c), 4);
}

// The names in the drive folder other than the batch file's: the side files left behind.
std::set<std::string> beside_the_batch_file(const test::fs::path& dir) {
  std::set<std::string> left;
  for (const auto& e : test::fs::directory_iterator(dir))
    if (e.path().filename() != "rvfileb.bat") left.insert(e.path().filename().string());
  return left;
}

struct SideNameCase {
  const char* what;
  void (*before)(const test::fs::path& dir);
  std::set<std::string> kept;  // what stays beside the batch file
};

// Whatever holds the batch file's first side name, and whatever stopped launches left beside
// it, the launch writes the batch file and leaves nothing of its own behind.
TEST(ChainBatch, TakenOrLeftOverSideNamesNeverStopALaunch) {
  const SideNameCase cases[] = {
      {"a folder", [](const test::fs::path& d) { test::fs::create_directory(d / "rvfileb.$$$"); }, {"rvfileb.$$$"}},
      {"a link", [](const test::fs::path& d) { test::fs::create_symlink("/nowhere", d / "rvfileb.$$$"); },
       {"rvfileb.$$$"}},
      {"left overs",
       [](const test::fs::path& d) {
         for (const char* side : {"rvfileb.$$$", "rvfileb.$$3"}) test::write_file(d / side, "rvfile1.EXE");
         // New files of stopped creates, beside the side files and the batch file itself.
         for (const char* name : {"rvfileb.$$$", "rvfileb.$$3", "rvfileb.bat"})
           for (int n = 0; n < 150; ++n) test::write_file(d / (name + std::string(".~4711.") + std::to_string(n)), "");
       },
       {}},
  };
  for (const SideNameCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = test::test_dir();
    c.before(dir);
    pc::MachineConfig config;
    config.drive = dir;
    pc::Machine m(config);
    fill_names();
    writebatch(2);
    EXPECT_EQ(read_file(dir / "rvfileb.bat"), "rvfile2.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n");
    EXPECT_EQ(beside_the_batch_file(dir), c.kept);
  }
}

// A hard link under the batch file's name to a file outside the drive: that file keeps its
// bytes.
TEST(ChainBatch, AHardLinkedFileOutsideKeepsItsBytes) {
  const auto dir = test::drive_beside_precious();
  const auto precious = dir.parent_path() / "precious";
  test::fs::create_hard_link(precious, dir / "rvfileb.bat");
  pc::MachineConfig config;
  config.drive = dir;
  pc::Machine m(config);
  fill_names();
  writebatch(1);
  EXPECT_EQ(read_file(precious), "precious");
  EXPECT_EQ(read_file(dir / "rvfileb.bat"), "rvfile1.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n");
}

std::string first_row() {
  std::string row;
  for (int col = 0; col < 80; ++col) row += char(pc::peekb(0xB800, u16(col * 2)));
  return row;
}

int write_batch_program(int, char**) {
  fill_names();
  writebatch(2);
  return 0;
}

struct NoPlaceCase {
  const char* what;
  void (*make)(const test::fs::path& batch);
  test::fs::file_type type;
};

// A folder or a link in the batch file's place: the launch ends with a runtime error, leaves
// the name as it was and no side file of its own.
TEST(ChainBatch, AFileThatCannotBeCreatedEndsWithARuntimeError) {
  const NoPlaceCase cases[] = {
      {"a folder", [](const test::fs::path& b) { test::fs::create_directory(b); }, test::fs::file_type::directory},
      {"a link to a file outside",
       [](const test::fs::path& b) { test::fs::create_symlink(b.parent_path().parent_path() / "precious", b); },
       test::fs::file_type::symlink},
      {"a link to nowhere", [](const test::fs::path& b) { test::fs::create_symlink("/nowhere", b); },
       test::fs::file_type::symlink},
  };
  for (const NoPlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = test::drive_beside_precious();
    c.make(dir / "rvfileb.bat");
    pc::MachineConfig config;
    config.drive = dir;
    pc::Machine m(config);
    const int status = pc::run_program(m, write_batch_program, {"LAUNCHER"});
    EXPECT_GT(status, 0);
    const std::string row = first_row();
    EXPECT_EQ(row.rfind("Runtime error " + std::to_string(status), 0), 0u) << row;
    EXPECT_EQ(test::fs::symlink_status(dir / "rvfileb.bat").type(), c.type);
    EXPECT_EQ(beside_the_batch_file(dir), std::set<std::string>{});
    EXPECT_EQ(read_file(dir.parent_path() / "precious"), "precious");
  }
}

// The host refuses to let the file grow at all: the write fails rather than falls short.
class NoFileGrowth {
 public:
  NoFileGrowth() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileGrowth() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  NoFileGrowth(const NoFileGrowth&) = delete;
  NoFileGrowth& operator=(const NoFileGrowth&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(ChainBatch, AFailedWriteReportsTheDosErrorAndAShortOneTheDiskWriteError) {
  const auto dir = test::test_dir();
  struct Case {
    const char* name;
    std::uint64_t drive_free;
    bool refuse_growth;
    int status;
  };
  for (const Case& c : {Case{"short", 10, false, 101}, Case{"failed", UINT64_MAX, true, pc::kDosAccessDenied}}) {
    pc::MachineConfig config;
    config.drive = dir;
    config.drive_free = c.drive_free;
    pc::Machine m(config);
    int status = 0;
    {
      std::optional<NoFileGrowth> limit;
      if (c.refuse_growth) limit.emplace();
      status = pc::run_program(m, write_batch_program, {"LAUNCHER"});
    }
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(first_row().rfind("Runtime error " + std::to_string(c.status) + " ", 0), 0u) << c.name;
    EXPECT_EQ(beside_the_batch_file(dir), std::set<std::string>{}) << c.name << ": a side file left";
  }
}

}  // namespace
}  // namespace rysa

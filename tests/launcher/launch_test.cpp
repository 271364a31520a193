// Whole launcher runs under the headless host: early exit, the volume menu on its picture and
// in text mode, the chain batch file, the catalog browser's pages and slides, printing.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/png_file.h"
#include "launcher/launch.h"
#include "launcher/menu.h"
#include "pc/api.h"
#include "pc/bda.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/pit.h"
#include "pc/scheduler.h"
#include "pc/video.h"
#include "tests/launcher/launcher_fixture.h"

namespace rysa {
namespace {

using test::read_file;
using test::row_of;
using test::Session;
using test::TextScreen;
namespace fs = std::filesystem;

const std::string kVolume1 = "rvfile1.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n";
const std::string kVolume2 = "rvfile2.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n";
const std::string kVolume3 = "rvfile3.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n";

u8 video_mode(pc::Machine& m) { return m.read8(pc::bda::kVideoMode); }
u16 cursor_shape(pc::Machine& m) { return m.read16(pc::bda::kCursorShape); }

bool all_blank(const TextScreen& s) {
  for (std::size_t i = 0; i < s.size(); i += 2)
    if (s[i] != ' ' || (s[i + 1] & 0x70) != 0) return false;
  return true;
}

// --- started with the cursor on a given row, something already on the screen ---

int g_start_row = 1;
TextScreen g_screen_at_start;

int launch_from_row(int argc, char** argv) {
  pc::con_puts("C:\\GAMES>LAUNCHER");
  pc::con_gotoxy(1, g_start_row);
  pc::dos_set_break(true);
  g_screen_at_start = test::text_screen(pc::machine());
  return launch(argc, argv);
}

class EarlyExit : public ::testing::TestWithParam<int> {};

TEST_P(EarlyExit, BelowTheThirdRowEndsWithOneAndTouchesNothing) {
  Session s;
  s.dir = test::test_dir();
  test::write_file(s.dir / "rvfileb.bat", "from an earlier run\r\n");
  g_start_row = GetParam();
  EXPECT_EQ(s.run(launch_from_row), 1);
  EXPECT_EQ(read_file(s.dir / "rvfileb.bat"), "from an earlier run\r\n");
  EXPECT_EQ(test::text_screen(*s.machine), g_screen_at_start);
  EXPECT_EQ(video_mode(*s.machine), 3);
  EXPECT_TRUE(s.machine->dos().break_check()) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Rows, EarlyExit, ::testing::Values(4, 25));

TEST(Launcher, OnTheThirdRowTheMenuRuns) {
  Session s;
  s.dir = test::test_dir();
  s.script = "at 2s key press Escape\nat 9s stop\n";
  g_start_row = 3;
  EXPECT_EQ(s.run(launch_from_row), 0);
  EXPECT_TRUE(fs::exists(s.dir / "rvfileb.bat"));
  EXPECT_FALSE(s.machine->dos().break_check()) << "Ctrl-Break checking switched off";
}

// --- the picture menu ---

struct VolumeCase {
  const char* name;
  std::string keys;  // script lines from 4 s on
  std::string batch;
};

class PictureMenu : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(PictureMenu, AChosenVolumeWritesItsTwoLinesAndLeavesAFreshTextScreen) {
  Session s;
  s.dir = test::test_dir();
  s.script = GetParam().keys + "at 20s stop\n";
  std::optional<u8> mode_in_menu;
  s.probe(3.5, [&](pc::Machine& m) { mode_in_menu = video_mode(m); });
  EXPECT_EQ(s.run(launch), 0);
  EXPECT_EQ(mode_in_menu, 0x13);
  EXPECT_EQ(read_file(s.dir / "rvfileb.bat"), GetParam().batch);
  EXPECT_EQ(video_mode(*s.machine), 3);
  EXPECT_EQ(cursor_shape(*s.machine), 0x0607);
  EXPECT_TRUE(all_blank(test::text_screen(*s.machine)));
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, PictureMenu,
    ::testing::Values(
        VolumeCase{"EnterTakesTheFirst", "at 4s key press Enter\n", kVolume1},
        VolumeCase{"RightThenEnter", "at 4s key press Right\nat 4.2s key press Enter\n", kVolume2},
        VolumeCase{"DigitThenSpace", "at 4s type \"3\"\nat 4.2s key press Space\n", kVolume3},
        VolumeCase{"EscapeWritesAnEmptyFile",
                   "at 4s key press Right\nat 4.2s key press Escape\n", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PictureMenu, ABatchFileThatCannotBeWrittenIsReportedOnATextScreen) {
  Session s;
  s.dir = test::test_dir();
  s.drive_free = 0;  // a full disk: the write falls short
  s.script = "at 4s key press Enter\nat 20s stop\n";
  EXPECT_EQ(s.run(launch), 101);
  pc::Machine& m = *s.machine;
  EXPECT_EQ(video_mode(m), 3);
  const TextScreen screen = test::text_screen(m);
  const std::string report = "Runtime error 101";
  for (std::size_t i = 0; i < report.size(); ++i) ASSERT_EQ(screen[i * 2], u8(report[i])) << i;
  // The report is visible: its cells differ from the blank cells around it on the display.
  pc::Frame frame;
  m.video().render(frame);
  std::set<u32> colours;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 9 * int(report.size()); ++x) colours.insert(frame.at(x, y));
  EXPECT_GE(colours.size(), 2u);
}

TEST(Launcher, PictureMenuFadesInAndShowsItsItems) {
  Session s;
  s.dir = test::test_dir();
  s.script =
      "at 300ms frame menu_fading.png\n"
      "at 4s frame menu_item1.png\n"
      "at 4.1s key press Right\nat 4.3s key press Right\n"
      "at 5s frame menu_item3.png\n"
      "at 5.1s key press Escape\n"
      "at 5.2s frame menu_fading_out.png\n"
      "at 9s stop\n";
  EXPECT_EQ(s.run(launch), 0);
  const pc::Frame fading = host::read_png(s.dir / "menu_fading.png");
  const pc::Frame item1 = host::read_png(s.dir / "menu_item1.png");
  const pc::Frame item3 = host::read_png(s.dir / "menu_item3.png");
  ASSERT_EQ(item1.width, 320);
  // The ground fades in last: black early, coloured once faded in.
  EXPECT_EQ(fading.at(160, 190), 0u);
  EXPECT_NE(item1.at(160, 190), 0u);
  // The selected item's frame is white; another item's frame is not.
  EXPECT_EQ(item1.at(7, 66), 0xFFFFFFu);
  EXPECT_NE(item1.at(163, 66), 0xFFFFFFu);
  EXPECT_EQ(item3.at(163, 66), 0xFFFFFFu);
  EXPECT_NE(item3.at(7, 66), 0xFFFFFFu);
  EXPECT_EQ(read_file(s.dir / "rvfileb.bat"), "");
}

// --- the text menu, on a machine whose adapter is not a VGA ---

pc::Isr g_bios_video = nullptr;

void colour_adapter_video() {
  pc::Regs& r = pc::isr_regs();
  if (r.ax == 0x1A00) {  // display combination: a colour adapter that is not a VGA
    r.set_al(0x1A);
    r.bx = 0x0002;
    return;
  }
  g_bios_video();
}

int launch_without_vga(int argc, char** argv) {
  g_bios_video = pc::getvect(0x10);
  pc::setvect(0x10, colour_adapter_video);
  return launch(argc, argv);
}

TEST(TextMenu, ShowsTheMenuScreenAndADigitChoosesAtOnce) {
  Session s;
  s.dir = test::test_dir();
  s.script =
      "at 1s frame text_menu.png\n"
      "at 1.1s key press Right\n"  // two bytes, 0 and 'M': both ignored
      "at 1.3s key press Enter\n"
      "at 1.5s type \"2\"\n"
      "at 5s stop\n";
  TextScreen menu;
  s.snap(1.0, menu);
  std::optional<u16> cursor_in_menu;
  s.probe(1.0, [&](pc::Machine& m) { cursor_in_menu = cursor_shape(m); });
  EXPECT_EQ(s.run(launch_without_vga), 0);
  EXPECT_EQ(cursor_in_menu.value_or(0) & 0x2000, 0x2000) << "the cursor is hidden";
  EXPECT_EQ(read_file(s.dir / "rvfileb.bat"), kVolume2);
  const TextScreen expected = test::decoded(menutext);
  for (std::size_t i = 0; i < menu.size(); i += 2) {
    ASSERT_EQ(menu[i], expected[i]) << "cell " << i / 2;
    if (expected[i] != ' ') {
      ASSERT_EQ(menu[i + 1], expected[i + 1]) << "cell " << i / 2;
    }
  }
  EXPECT_EQ(host::read_png(s.dir / "text_menu.png").width, 720);
  EXPECT_EQ(video_mode(*s.machine), 3);
  EXPECT_EQ(cursor_shape(*s.machine), 0x0607);
}

// Alt and a letter give 0 and the letter's scan code: Alt+N (31h) reads as '1', Alt+M (32h) as '2'.
TEST(TextMenu, AnExtendedKeysSecondByteCanChoose) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"N", kVolume1}, {"M", kVolume2}};
  for (const auto& [key, batch] : cases) {
    Session s;
    s.dir = test::test_dir();
    s.script = std::string("at 1s key down LeftAlt\nat 1.1s key press ") + key +
               "\nat 1.2s key up LeftAlt\nat 5s stop\n";
    EXPECT_EQ(s.run(launch_without_vga), 0) << key;
    EXPECT_EQ(read_file(s.dir / "rvfileb.bat"), batch) << key;
  }
}

TEST(TextMenu, EscapeWritesAnEmptyFileAndClearsTheScreen) {
  Session s;
  s.dir = test::test_dir();
  test::write_file(s.dir / "rvfileb.bat", "old\r\n");
  s.script = "at 1s key press Escape\nat 5s stop\n";
  EXPECT_EQ(s.run(launch_without_vga), 0);
  EXPECT_TRUE(fs::exists(s.dir / "rvfileb.bat"));
  EXPECT_EQ(read_file(s.dir / "rvfileb.bat"), "");
  EXPECT_TRUE(all_blank(test::text_screen(*s.machine)));
}

// --- the speaker sweeps and the fade ---

struct Sample {
  pc::Ticks when;
  int hz;      // 0 while the speaker is silent
  u8 black;    // red of colour 174, black in the picture: it rises only in the fade to white
  u8 mode;
};

// Stretches of sweep tones (clicks, at 5000 Hz and more, left out): first and last sample.
std::vector<std::pair<pc::Ticks, pc::Ticks>> sweeps(const std::vector<Sample>& samples) {
  std::vector<std::pair<pc::Ticks, pc::Ticks>> out;
  bool in = false;
  for (const Sample& x : samples) {
    const bool tone = x.hz > 0 && x.hz < 4500;
    if (tone && !in) out.emplace_back(x.when, x.when);
    if (tone) out.back().second = x.when;
    in = tone;
  }
  return out;
}

TEST(Launcher, SweepsFallBeforeTheFadeAndRiseAfterTheCatalog) {
  Session s;
  s.dir = test::test_dir();
  s.script =
      "at 4s type \"4\"\nat 4.2s key press Enter\n"  // the catalog
      "at 7s key press Escape\n"                       // back to the picture
      "at 10s key press Escape\n"                      // and out
      "at 14s stop\n";
  std::vector<Sample> samples;
  for (double t = 4.1; t < 12; t += 0.0005) {
    s.probe(t, [&samples](pc::Machine& m) {
      const auto drive = m.pit().speaker_drive();
      const int hz = drive.gate && drive.data ? int(pc::kPitHz / drive.count) : 0;
      samples.push_back({m.now(), hz, m.video().dac(174)[0], video_mode(m)});
    });
  }
  EXPECT_EQ(s.run(launch), 0);
  const auto runs = sweeps(samples);
  ASSERT_EQ(runs.size(), 3u) << "falling, rising, falling";
  const double lengths[] = {100, 50, 100};
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(double(runs[k].second - runs[k].first) / double(pc::ticks_from_ms(1)), lengths[k], 3) << k;
  auto first_after = [&](pc::Ticks from, auto pred) -> pc::Ticks {
    for (const Sample& x : samples)
      if (x.when >= from && pred(x)) return x.when;
    return pc::Scheduler::kNever;
  };
  const auto fading = [](const Sample& x) { return x.black > 0; };
  // The picture is still shown while the sweep plays; the fade to white starts after it.
  EXPECT_GT(first_after(runs[0].first, fading), runs[0].second);
  EXPECT_EQ(first_after(pc::ticks_from_ms(4100), fading), first_after(runs[0].first, fading));
  // The rising sweep plays after the catalog, before the picture menu comes back.
  EXPECT_GT(runs[1].first, pc::ticks_from_ms(7000));
  EXPECT_EQ(first_after(runs[1].first, [](const Sample& x) { return x.mode == 0x13; }) > runs[1].second, true);
  // The last sweep, then the last fade.
  EXPECT_GT(runs[2].first, pc::ticks_from_ms(10000));
  EXPECT_GT(first_after(runs[2].first, fading), runs[2].second);
}

// --- the catalog ---

// A blank on black looks the same whatever its foreground: the browser clears the screen in
// the console's colour and its back page with attribute 0.
TextScreen seen(TextScreen s) {
  for (std::size_t i = 0; i < s.size(); i += 2)
    if (s[i] == ' ' && (s[i + 1] & 0xF0) == 0) s[i + 1] = 0;
  return s;
}

// True when the screen is `from` moved up by k rows with the first k rows of `to` below it.
bool slid_up(const TextScreen& screen, const TextScreen& from, const TextScreen& to, int k) {
  for (int r = 0; r < 25; ++r) {
    const auto want = r < 25 - k ? row_of(from, r + k) : row_of(to, r - (25 - k));
    if (row_of(screen, r) != want) return false;
  }
  return true;
}

// True when the screen is the last k rows of `to` above `from` moved down by k rows.
bool slid_down(const TextScreen& screen, const TextScreen& from, const TextScreen& to, int k) {
  for (int r = 0; r < 25; ++r) {
    const auto want = r < k ? row_of(to, 25 - k + r) : row_of(from, r - k);
    if (row_of(screen, r) != want) return false;
  }
  return true;
}

std::optional<int> slide_step(const TextScreen& screen, const TextScreen& from,
                              const TextScreen& to, bool up) {
  for (int k = 1; k < 25; ++k)
    if (up ? slid_up(screen, from, to, k) : slid_down(screen, from, to, k)) return k;
  return std::nullopt;
}

TEST(Catalog, BrowsesSlidesPrintsAndReturnsToTheMenuOnItemFour) {
  Session s;
  s.dir = test::test_dir();
  test::write_file(s.dir / "ORDER.DOC", "ORDER FORM\r\nName ____\r\n\x1A");
  std::string script =
      "at 4s type \"4\"\nat 4.2s key press Enter\n"
      "at 8s frame catalog_page1.png\n"
      "at 8.1s key press Left\n"
      "at 8.7s key press Right\n"
      "at 8.85s frame catalog_sliding.png\n"
      "at 9.6s key press Up\n";
  // then on to the last page
  for (int i = 0; i < 15; ++i) script += "at " + std::to_string(10.5 + 0.4 * i) + "s key press PageDown\n";
  script +=
      "at 17.1s key press Enter\n"
      "at 17.7s type \"p\"\n"
      "at 19.5s frame catalog_printed.png\n"
      "at 19.6s key press Escape\n"
      "at 23s frame menu_after_catalog.png\n"
      "at 23.1s key press Enter\n"
      "at 27.1s key press Escape\n"
      "at 31s type \"1\"\nat 31.2s key press Enter\n"
      "at 40s stop\n";
  s.script = script;
  TextScreen page1, after_left, mid_next, page2, mid_prev, back1, page16, after_enter, printing,
      printed, again;
  s.snap(8.0, page1);
  s.snap(8.6, after_left);
  s.snap(8.85, mid_next);
  s.snap(9.5, page2);
  s.snap(9.75, mid_prev);
  s.snap(10.4, back1);
  s.snap(17.0, page16);
  s.snap(17.6, after_enter);
  s.snap(17.9, printing);
  s.snap(19.5, printed);
  s.snap(27.0, again);
  std::optional<u8> mode_after;
  s.probe(23.0, [&](pc::Machine& m) { mode_after = video_mode(m); });
  EXPECT_EQ(s.run(launch), 0);
  for (TextScreen* snap : {&page1, &after_left, &mid_next, &page2, &mid_prev, &back1, &page16,
                           &after_enter, &again})
    *snap = seen(*snap);

  const TextScreen p1 = seen(test::decoded(catalogpages[0]));
  const TextScreen p2 = seen(test::decoded(catalogpages[1]));
  const TextScreen p16 = seen(test::decoded(catalogpages[15]));
  EXPECT_EQ(page1, p1);
  EXPECT_EQ(after_left, p1);  // previous on page 1: nothing
  const auto up = slide_step(mid_next, p1, p2, true);
  EXPECT_TRUE(up.has_value()) << "next page comes in from the bottom, its top row first";
  EXPECT_EQ(page2, p2);
  const auto down = slide_step(mid_prev, p2, p1, false);
  EXPECT_TRUE(down.has_value()) << "previous page comes in from the top, its bottom row first";
  EXPECT_EQ(back1, p1);
  EXPECT_EQ(page16, p16);
  EXPECT_EQ(after_enter, p16);  // next on the last page: nothing

  // Printing: the message, then the page over what the message left.
  std::string message(printing.begin() + (9 * 80 + 9) * 2, printing.begin() + (9 * 80 + 31) * 2);
  std::string chars;
  for (std::size_t i = 0; i < message.size(); i += 2) chars += message[i];
  EXPECT_EQ(chars, "Printing order form...");
  EXPECT_EQ(read_file(s.dir / "prn.out"), "ORDER FORM\r\nName ____\r\n");
  for (std::size_t i = 0; i < printed.size(); i += 2) {
    if (p16[i] != ' ' || p16[i + 1] != 0) {
      ASSERT_EQ(printed[i], p16[i]) << "cell " << i / 2;
    }
  }
  EXPECT_EQ(printed[(9 * 80 + 9) * 2], 'P') << "a cell the page does not write keeps the message";

  // Back in the picture menu with item 4 selected: Enter opens the catalog again at page 1.
  EXPECT_EQ(mode_after, 0x13);
  EXPECT_EQ(again, p1);
  EXPECT_EQ(read_file(s.dir / "rvfileb.bat"), kVolume1);
}

// A printer that takes nothing: printing ends quietly and the chain batch file is still written.
TEST(Catalog, AnOfflinePrinterPrintsNothingAndTheBatchFileIsWritten) {
  Session s;
  s.dir = test::test_dir();
  s.printer_offline = true;
  test::write_file(s.dir / "ORDER.DOC", "ORDER FORM\r\n");
  s.script =
      "at 4s type \"4\"\nat 4.2s key press Enter\n"
      "at 7s type \"P\"\n"
      "at 9.5s key press Escape\n"
      "at 13s type \"2\"\nat 13.2s key press Enter\n"
      "at 20s stop\n";
  TextScreen printing, after;
  s.snap(7.5, printing);
  s.snap(9.0, after);
  EXPECT_EQ(s.run(launch), 0);
  std::string message;
  for (int col = 9; col < 31; ++col) message += char(printing[std::size_t((9 * 80 + col) * 2)]);
  EXPECT_EQ(message, "Printing order form...");
  EXPECT_EQ(row_of(seen(after), 0), row_of(seen(test::decoded(catalogpages[0])), 0)) << "the page again";
  EXPECT_FALSE(fs::exists(s.dir / "prn.out"));
  EXPECT_EQ(read_file(s.dir / "rvfileb.bat"), kVolume2);
}

}  // namespace
}  // namespace rysa

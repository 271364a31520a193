#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/shm.h"
#include "game/win.h"
#include "game/sound.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "pc/api.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "tests/game/sound_log.h"
#include "tests/game/volume_run.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

fs::path fresh_dir(const std::string& name) {
  fs::path dir = fs::path(TEST_OUT_DIR) / "startup_test_out" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Row (0-based) of the colour text screen, trailing blanks dropped.
std::string text_row(int row) {
  std::string s;
  for (int col = 0; col < 80; ++col) s += char(pc::peekb(0xB800, u16((row * 80 + col) * 2)));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

bool text_screen_blank(u8 attribute) {
  for (u16 cell = 0; cell < 2000; ++cell) {
    if (pc::peekb(0xB800, u16(cell * 2)) != ' ' || pc::peekb(0xB800, u16(cell * 2 + 1)) != attribute)
      return false;
  }
  return true;
}

u8 bios_video_mode() { return pc::peekb(0x40, 0x49); }

// What a frame shows, judged by which parts of the 320x200 picture are plain.
enum class Screen { Text, Blank, Loading, GameWindow, Other };

const char* screen_name(Screen s) {
  constexpr const char* names[] = {"text", "blank", "loading", "gamewindow", "other"};
  return names[int(s)];
}

bool plain(const pc::Frame& f, int x0, int y0, int x1, int y1) {
  const u32 first = f.at(x0, y0);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (f.at(x, y) != first) return false;
  return true;
}

Screen classify(const pc::Frame& f) {
  if (f.width != 320) return Screen::Text;
  if (plain(f, 0, 0, 320, 200)) return Screen::Blank;
  // The loading window lies at (48, 56) to (239, 119); its last line at y 160.
  if (plain(f, 0, 0, 320, 48) && !plain(f, 48, 56, 240, 120) && !plain(f, 64, 160, 230, 168))
    return Screen::Loading;
  // The game window's frame with its title on top; the bottom message line stays clear.
  if (!plain(f, 0, 0, 320, 16) && plain(f, 0, 188, 320, 200)) return Screen::GameWindow;
  return Screen::Other;
}

// Looks at the display at every retrace and keeps, for each run of equal-looking pictures, the
// brightest one (the fades dim them).
class ScreenRecorder : public host::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;

  void retrace(pc::Machine& m) override {
    HeadlessHost::retrace(m);
    look(m);
  }

  void look(pc::Machine& m) {
    m.video().render(frame_);
    Screen s = classify(frame_);
    std::uint64_t brightness = 0;
    for (u8 v : frame_.rgb) brightness += v;
    if (seen.empty() || seen.back().screen != s) seen.push_back({s, {}, 0});
    if (brightness >= seen.back().brightness) {
      seen.back().best = frame_;
      seen.back().brightness = brightness;
    }
  }

  // Writes the kept frames as <n>_<screen>.png.
  void save(const fs::path& dir) const {
    for (size_t i = 0; i < seen.size(); ++i)
      host::write_png(dir / (std::to_string(i) + "_" + screen_name(seen[i].screen) + ".png"),
                      seen[i].best);
  }

  // The index of the first kept run of s at or after `from`, or -1.
  int find(Screen s, int from) const {
    for (size_t i = size_t(from); i < seen.size(); ++i)
      if (seen[i].screen == s) return int(i);
    return -1;
  }

  struct Seen {
    Screen screen;
    pc::Frame best;
    std::uint64_t brightness;
  };
  std::vector<Seen> seen;

 private:
  pc::Frame frame_;
};

// Runs the volume's program on a drive folder with a script of keys, as a user would.
struct ProgramRun : ::testing::Test {
  fs::path drive;
  fs::path out;
  std::unique_ptr<ScreenRecorder> host;
  std::unique_ptr<pc::Machine> machine;  // after host: destroyed first
  pc::Isr bios_int9 = nullptr;

  int run(const std::string& script, std::vector<std::string> args = {"RYSA1"}) {
    default_vgapal(vgapal);  // the palette a program starts with; other tests change it
    vocflag = musicflag = 1;  // sound detected, as a program starts before detection exists
    host = std::make_unique<ScreenRecorder>(host::parse_script(script), out);
    pc::MachineConfig mc;
    mc.drive = drive;
    mc.host = host.get();
    machine = std::make_unique<pc::Machine>(mc);
    bios_int9 = pc::getvect(9);
    host->start(*machine);
    int status = pc::run_program(*machine, &rysa::main, args);
    host->finish(*machine);
    host->look(*machine);
    return status;
  }
};

TEST_F(ProgramRun, EscapeAtModeQuestionLeavesClearedTextScreenWithoutGraphics) {
  drive = fresh_dir("escape_drive");
  out = fresh_dir("escape");
  int status = run("at 1s key press Escape\nat 5s stop 99\n", {"RYSA1", "/pdata\\"});
  EXPECT_NE(status, 99) << "the program did not end on Escape";
  EXPECT_NE(status, 1);
  for (const auto& s : host->seen) EXPECT_EQ(s.screen, Screen::Text) << "a graphics mode was set";
  EXPECT_EQ(bios_video_mode(), 3);
  EXPECT_TRUE(text_screen_blank(0x0F));
  pc::ConsoleInfo con = pc::con_info();
  EXPECT_EQ(con.left, 1);
  EXPECT_EQ(con.top, 1);
  EXPECT_EQ(con.right, 80);
  EXPECT_EQ(con.bottom, 25);
  EXPECT_EQ(pc::getvect(9), bios_int9) << "keyboard handler left installed";
  EXPECT_STREQ(tempname, "DATA\\temp");
  EXPECT_FALSE(fs::exists(drive / "rysa1.cfg"));
}

TEST_F(ProgramRun, TitleScreenCarriesTheSetUpWindow) {
  drive = fresh_dir("title_drive");
  out = fresh_dir("title");
  run("at 1s key press Escape\nat 5s stop 99\n");
  ASSERT_FALSE(host->seen.empty());
  const pc::Frame& f = host->seen.front().best;
  const int cell_w = f.width / 80, cell_h = f.height / 25;
  // The window's last cell (column 70, row 16) is blank on background 1; the prompt is in it.
  EXPECT_EQ(f.at(69 * cell_w + 1, 15 * cell_h + 1), 0x0000AAu);
  host->save(out);
}

// The whole start-up to the game window and back, in each video mode. CGA has one page: the
// loading window is drawn on the screen and replaced within the same frame, as the tables load
// at once here (LoadingWindow below shows it).
struct ModeCase {
  const char* key;
  u8 mode;
  bool loading_on_display;
};

fs::path built_shape_file() { return fs::path(TEST_BINARY_DIR) / "drive" / "rysa1.sha"; }

class StartupInMode : public ProgramRun, public ::testing::WithParamInterface<ModeCase> {
 protected:
  // Runs to the menu, which Escape leaves.
  int run_to_menu(const std::string& name) {
    const ModeCase& mc = GetParam();
    drive = fresh_dir(name + "_drive_" + mc.key);
    out = fresh_dir(name + "_" + mc.key);
    fs::copy_file(built_shape_file(), drive / "rysa1.sha");
    // Without digital sound the speaker's instrument table must be there.
    for (const char* f : {"rysa1.vcl", "audio.kva"}) fs::copy_file(built_shape_file().parent_path() / f, drive / f);
    // No digital sound, no music, the keyboard, then the mode.
    return run(std::string("at 1s type \"nnk") + mc.key + "\"\nat 8s key press Escape\nat 20s stop 99\n");
  }
  void SetUp() override {
    if (!fs::exists(built_shape_file())) GTEST_SKIP() << "no shape file at " << built_shape_file();
  }
};

TEST_P(StartupInMode, ShowsTitleThenLoadingWindowThenGameWindowAndEndsInText) {
  const ModeCase& mc = GetParam();
  int status = run_to_menu("mode");
  host->save(out);
  ASSERT_EQ(status, 0) << "frames in " << out;
  EXPECT_EQ(x_ourmode, mc.mode);

  int title = host->find(Screen::Text, 0);
  int loading = host->find(Screen::Loading, title + 1);
  int game = host->find(Screen::GameWindow, std::max(title, loading) + 1);
  int end = game < 0 ? -1 : host->find(Screen::Text, game + 1);
  EXPECT_EQ(title, 0);
  if (mc.loading_on_display) {
    EXPECT_GT(loading, 0) << "no loading window; frames in " << out;
  }
  EXPECT_GT(game, 0) << "no game window after the title and loading; frames in " << out;
  EXPECT_GT(end, 0) << "no text screen at the end; frames in " << out;
  for (const auto& s : host->seen) EXPECT_NE(s.screen, Screen::Other) << "frames in " << out;

  EXPECT_EQ(bios_video_mode(), 3);
  EXPECT_TRUE(text_screen_blank(0x0F));
  EXPECT_EQ(pc::getvect(9), bios_int9);
}

INSTANTIATE_TEST_SUITE_P(Modes, StartupInMode,
                         ::testing::Values(ModeCase{"c", kModeCga, false},
                                           ModeCase{"E", kModeEga, true},
                                           ModeCase{"v", kModeVga, true}),
                         [](const auto& mode) { return std::string(1, char(mode.param.key[0] & ~0x20)); });

// The loading window as pleasewait leaves it on the screen, in each mode.
u8 g_mode;
pc::Frame g_loading;

int show_loading_window(int, char**) {
  x_ourmode = g_mode;
  gr_init();
  shm_init(xshafile);
  for (int t : {1, 2, 7}) shm_want[t] = 1;
  shm_do();
  fontcolor(&mainvp, 9, 0);
  pleasewait();
  pc::machine().video().render(g_loading);
  shm_exit();
  gr_exit();
  return 0;
}

TEST_P(StartupInMode, LoadingWindow) {
  const ModeCase& mc = GetParam();
  drive = fresh_dir(std::string("loading_drive_") + mc.key);
  out = fresh_dir(std::string("loading_") + mc.key);
  fs::copy_file(built_shape_file(), drive / "rysa1.sha");
  pc::MachineConfig config;
  config.drive = drive;
  pc::Machine m(config);
  g_mode = mc.mode;
  default_vgapal(vgapal);
  ASSERT_EQ(pc::run_program(m, show_loading_window, {"RYSA1"}), 0);
  host::write_png(out / "loading.png", g_loading);
  EXPECT_EQ(classify(g_loading), Screen::Loading) << "picture in " << out;
}

// The fades of the screen transitions, each with its own sound.
TEST(ScreenTransitions, FadeInPlaysSound22AndFadeOutSound21) {
  pc::Machine m;
  x_ourmode = kModeVga;
  gr_init();
  default_vgapal(vgapal);
  using Sounds = std::vector<test::SoundCall>;
  test::sounds_played().clear();
  fin();
  EXPECT_EQ(test::sounds_played(), (Sounds{{1, 22}}));
  EXPECT_EQ(m.video().dac(15)[0], 61) << "not faded in";
  test::sounds_played().clear();
  fout();
  EXPECT_EQ(test::sounds_played(), (Sounds{{1, 21}}));
  EXPECT_EQ(m.video().dac(15)[0], 0) << "not faded out";
  gr_exit();
}

// The windows laid out at start-up; the level window depends on the mode.
struct Rect {
  s16 x, y, width, height;
};

void expect_rect(const vptype& vp, Rect r, const char* what) {
  EXPECT_EQ(vp.x, r.x) << what;
  EXPECT_EQ(vp.y, r.y) << what;
  EXPECT_EQ(vp.width, r.width) << what;
  EXPECT_EQ(vp.height, r.height) << what;
}

TEST_P(StartupInMode, LaysOutGameAndLevelWindows) {
  const ModeCase& mc = GetParam();
  ASSERT_EQ(run_to_menu("layout"), 0);

  ASSERT_EQ(gamevp, &ourwin.inner);
  ASSERT_EQ(cmdvp, &ourwin.upper);
  ASSERT_EQ(statvp, &ourwin.lower);
  expect_rect(ourwin.whole, {0, 0, 320, 188}, "game window");
  expect_rect(*gamevp, {80, 16, 232, 160}, "play area");
  expect_rect(*cmdvp, {8, 16, 64, 85}, "control panel");
  expect_rect(*statvp, {8, 107, 64, 69}, "status panel");
  expect_rect(botvp, {0, 188, 320, 12}, "bottom line");
  EXPECT_EQ(scrnxs, 15);
  EXPECT_EQ(scrnys, 11);
  if (mc.mode == kModeVga) {
    expect_rect(levelwin.whole, {96, 48, 192, 92}, "level window");
    expect_rect(levelwin.inner, {176, 64, 104, 64}, "level text");
    expect_rect(levelwin.upper, {104, 64, 64, 64}, "face pane");
  } else {
    expect_rect(levelwin.whole, {104, 48, 144, 92}, "level window");
    expect_rect(levelwin.inner, {112, 64, 128, 64}, "level text");
  }
}

// rexit's advice: code 9 gives four lines, five with digital sound on; others one line.
struct AdviceCase {
  s16 code;
  s16 digital;
  std::vector<std::string> lines;
};

class RexitAdvice : public ::testing::TestWithParam<AdviceCase> {};

s16 g_code;
pc::Isr g_bios_int9;

int fail_after_graphics(int, char**) {
  g_bios_int9 = pc::getvect(9);
  gc_init();
  x_ourmode = kModeEga;
  gr_init();
  rexit(g_code);
}

TEST_P(RexitAdvice, WritesAdviceBelowTheAddress) {
  const AdviceCase& c = GetParam();
  pc::Machine m;
  g_code = c.code;
  vocflag = c.digital;
  EXPECT_EQ(pc::run_program(m, fail_after_graphics, {"RYSA1"}), 1);
  EXPECT_EQ(bios_video_mode(), 3);
  EXPECT_EQ(pc::getvect(9), g_bios_int9);
  EXPECT_EQ(text_row(6), erroraddr);
  for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(text_row(8 + int(i)), c.lines[i]) << i;
  EXPECT_EQ(text_row(8 + int(c.lines.size())), "");
  if (c.lines.size() == 1) {
    // No line break after the single line: the cursor stays behind it.
    pc::ConsoleInfo con = pc::con_info();
    EXPECT_EQ(con.y, 9);
    EXPECT_EQ(con.x, int(c.lines[0].size()) + 1);
  }
}

const std::vector<std::string> kRamAdvice = {
    "   Problem: You don't have enough free RAM to run this game properly.",
    " Solutions: Boot from a blank floppy disk",
    "            Run this game without any TSR's in memory",
    "            Buy more memory (640K is required)",
};
const std::string kDigitalAdvice =
    "            Turn off the digital Sound Blaster effects -- they eat up RAM";
const std::string kOneLine = " The problem may be due to not enough free RAM or disk space.";

std::vector<std::string> with(std::vector<std::string> lines, const std::string& more) {
  lines.push_back(more);
  return lines;
}

INSTANTIATE_TEST_SUITE_P(Codes, RexitAdvice,
                         ::testing::Values(AdviceCase{9, 1, with(kRamAdvice, kDigitalAdvice)},
                                           AdviceCase{9, 0, kRamAdvice},
                                           AdviceCase{115, 1, {kOneLine}},
                                           AdviceCase{1, 0, {kOneLine}}),
                         [](const auto& i) {
                           return "Code" + std::to_string(i.param.code) + (i.param.digital ? "WithDigitalSound" : "");
                         });

// Volume 1's data: what the windows and menus rely on.
using test::lines_of;

TEST(VolumeData, MenuHasOneLinePerItemAndOneKeyPerItemPlusTheHiddenKeys) {
  auto lines = lines_of(menu1);
  ASSERT_EQ(lines.size(), size_t(menuc) + 1);
  for (const auto& l : lines) EXPECT_TRUE(l[0] >= '0' && l[0] <= '7') << l;
  ASSERT_EQ(std::strlen(menu2), size_t(menuc) + 2);
  EXPECT_EQ(std::string(menu2, size_t(menuc)), "PRSIOCDNEQ");
  EXPECT_EQ(menu2[menuc], kEditorKey);
  EXPECT_EQ(menu2[menuc + 1], kTestPlayKey);
}

TEST(VolumeData, LevelTextsAreLinesEndedByCarriageReturn) {
  for (int n = 0; n < 32; ++n) {
    ASSERT_NE(leveltxt[n], nullptr) << n;
    for (const auto& l : lines_of(leveltxt[n])) EXPECT_LE(l.size(), 77u) << n;
  }
  EXPECT_STREQ(leveltxt[4], "\r");
  EXPECT_STREQ(leveltxt[15], "RYSA REACHES\rTHE ENDING\r\rNOW SIT BACK\rAND ENJOY\r");
  EXPECT_STREQ(leveltxt[25], "25\r");
  EXPECT_STREQ(leveltxt[30], "");
  EXPECT_STREQ(leveltxt[31], "");
}

TEST(VolumeData, DemoListEndsAfterTheMenuBoard) {
  EXPECT_STREQ(demoboard[0], "intro.ry1");
  EXPECT_EQ(demolvl[0], 100);
  EXPECT_STREQ(demoname[0], "ry1demo.mac");
  for (int i = 1; i < 10; ++i) {
    EXPECT_EQ(demolvl[i], 0) << i;
    EXPECT_STREQ(demoboard[i], "") << i;
    EXPECT_STREQ(demoname[i], "") << i;
  }
}

TEST(VolumeData, OwnTextsFitTheirPlaces) {
  EXPECT_EQ(std::strlen(erroraddr), 55u);
  // Loading window: inner area 176 pixels wide; font 1 is 8 pixels a character, font 2 six.
  EXPECT_LE(30 + 8 * int(std::strlen(v_publisher)), 176);
  EXPECT_LE(8 * int(std::strlen(v_title)), 176);
  EXPECT_LE(48 + 6 * int(std::strlen(v_producer)), 176);
  // The title screen stream is stored with a NUL behind it.
  EXPECT_EQ(RYSAB[b_len], 0);
}

}  // namespace
}  // namespace rysa

// The whole product under the headless host: the start-up batch file runs the launcher, and the
// chain batch file it writes starts the chosen volume, on one machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/png_file.h"
#include "host/script.h"
#include "pc/bda.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "product/modules.h"
#include "product/product.h"
#include "product/user_drive.h"
#include "tests/product/build_drive.h"
#include "tests/product/test_files.h"

namespace product {
namespace {

namespace fs = std::filesystem;
using pc::u16;
using pc::u8;

using test::fresh_dir;
using test::read_file;

// What the display showed: a text screen's rows, or a graphics mode.
struct Seen {
  double at;  // seconds
  u8 mode;
  std::vector<std::string> rows;  // text modes only

  bool says(const std::string& words) const {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(words) != std::string::npos; });
  }
};

// Runs the product on a drive folder with a script, noting every change of the display.
struct ProductRun {
  fs::path drive;
  fs::path out;  // the script's frames; the drive when empty
  std::string script;
  host::VolumeBuild build = host::VolumeBuild::Worx;
  std::vector<Seen> seen;
  bool blank_at_end = false;  // the screen the window closes on at once
  std::vector<std::string> started;  // the programs, in the order they ran

  int run(std::vector<std::string> args = {"RYSA"}) {
    seen.clear();
    started.clear();
    set_programs([this, load = module_loader(program_files(RYSA_PROGRAMS_DIR, build))](const std::string& name) {
      auto p = load(name);
      if (p) started.push_back(name);
      return p;
    });
    host::HeadlessHost host(host::parse_script(script), out.empty() ? drive : out);
    pc::MachineConfig mc;
    mc.drive = drive;
    mc.host = &host;
    pc::Machine m(mc);
    host.start(m);
    for (int i = 0; i < 2000; ++i) {
      const double at = 0.05 * i;
      m.scheduler().at(pc::Ticks(at * double(pc::kPitHz)), [this, &m, at] { look(m, at); });
    }
    const int status = pc::run_program(m, start_product, args);
    look(m, 1e9);
    blank_at_end = m.video().text_screen_blank();
    host.finish(m);
    return status;
  }

  void look(pc::Machine& m, double at) {
    Seen s{at, m.read8(pc::bda::kVideoMode), {}};
    if (s.mode <= 3 || s.mode == 7) {
      const u16 seg = s.mode == 7 ? 0xB000 : 0xB800;
      for (int r = 0; r < 25; ++r) {
        std::string row;
        for (int c = 0; c < 80; ++c) row += char(m.read8(pc::Machine::linear(seg, u16((r * 80 + c) * 2))));
        s.rows.push_back(row);
      }
    }
    if (!seen.empty() && seen.back().mode == s.mode && seen.back().rows == s.rows) return;
    seen.push_back(std::move(s));
  }

  // The first screen from index `from` on that passes the test; -1 when none.
  template <typename Pred>
  int find(int from, Pred pred) const {
    for (std::size_t i = std::size_t(std::max(from, 0)); i < seen.size(); ++i)
      if (pred(seen[i])) return int(i);
    return -1;
  }
  int find_words(int from, const std::string& words) const {
    return find(from, [&](const Seen& s) { return s.says(words); });
  }
  int find_mode(int from, u8 mode) const {
    return find(from, [&](const Seen& s) { return s.mode == mode; });
  }
};

// A drive with the volumes' files, as the product's first command makes it.
fs::path volume_drive(const std::string& name) {
  const fs::path drive = fresh_dir(name);
  refresh_volume_files(RYSA_BUILD_DRIVE, read_names(RYSA_DRIVE_LIST), drive, drive.parent_path() / (name + ".record"),
                       std::cerr);
  return drive;
}

// The launcher's picture menu, Right (volume 2), Enter.
const std::string kChooseVolume2 = "at 3.2s key press Right\nat 3.6s key press Enter\n";
// First run of volume 2: no digital sound, no music, the keyboard, VGA; Escape in its menu.
const std::string kFirstSetUp = "at 7.5s type \"nnkv\"\nat 15s key press Escape\n";

bool all_blank(const Seen& s) {
  return std::all_of(s.rows.begin(), s.rows.end(),
                     [](const std::string& r) { return r.find_first_not_of(std::string(" \0", 2)) == std::string::npos; });
}

// A user's evening: the launcher, volume 1 (first run: its set-up), quit from its menu; the
// launcher's menu again, volume 2, quit; the launcher's menu again, and Escape there ends the
// product on a cleared text screen, the one the window closes on at once.
TEST(Product, AfterEachVolumeTheLauncherComesBackAndEscapeEndsOnAClearedScreen) {
  ProductRun p;
  p.drive = volume_drive("evening");
  p.script =
      "at 3.2s key press Enter\n"  // volume 1, the first item
      "at 7.5s type \"nnkv\"\n"
      "at 15s key press Escape\n"
      "at 22s key press Right\nat 22.4s key press Enter\n"  // volume 2
      "at 27s type \"nnkv\"\n"
      "at 34s key press Escape\n"
      "at 41s key press Escape\n"  // the launcher's menu: the end
      "at 70s frame last.png\n"
      "at 80s stop 99\n";
  const fs::path out = fresh_dir("evening_frames");
  p.out = out;
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.started, (std::vector<std::string>{"LAUNCHER.EXE", "RVFILE1.EXE", "LAUNCHER.EXE", "RVFILE2.EXE",
                                                 "LAUNCHER.EXE"}));
  const int first = p.find_words(0, "Follow the trail across the Verdan Map");
  ASSERT_GE(first, 0) << "volume 1's title screen";
  EXPECT_GT(p.find_words(first, "Rysa takes the long way down"), first) << "then volume 2's";
  EXPECT_EQ(p.find_words(0, "Bad command or file name"), -1);
  const Seen& last = p.seen.back();
  EXPECT_EQ(last.mode, 3);
  EXPECT_TRUE(all_blank(last)) << "an error line or a leftover on the last screen";
  EXPECT_TRUE(p.blank_at_end);
  EXPECT_EQ(read_file(p.drive / "rvfileb.bat"), "") << "Escape: nothing more to start";
  EXPECT_TRUE(fs::exists(p.drive / "rysa1.cfg"));
  EXPECT_TRUE(fs::exists(p.drive / "rysa2.cfg"));
  EXPECT_TRUE(fs::exists(out / "last.png")) << "the last picture, taken after the end";
}

TEST(Product, TheLauncherMenuThenVolumeTwoInOneRun) {
  ProductRun p;
  p.drive = volume_drive("first_start");
  p.script = kChooseVolume2 + kFirstSetUp + "at 40s stop 99\n";
  EXPECT_EQ(p.run(), 99) << "the launcher's menu again, until the host stops it";
  const int menu = p.find_mode(0, 0x13);
  ASSERT_GE(menu, 0) << "the launcher's picture menu";
  const int title = p.find_words(menu, "Rysa takes the long way down");
  ASSERT_GT(title, menu) << "volume 2's title screen";
  const int question = p.find_words(title, "Do you want digital sound?");
  EXPECT_GE(question, title) << "its set-up dialog";
  const int game = p.find_mode(question, 0x13);
  EXPECT_GT(game, question) << "then its own graphics";
  EXPECT_EQ(read_file(p.drive / "rvfileb.bat"), "rvfile2.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n");
  EXPECT_TRUE(fs::exists(p.drive / "rysa2.cfg"));
}

TEST(Product, ASecondStartKeepsTheConfigurationAndEscapeInTheSetUpEndsAtTheLauncher) {
  ProductRun p;
  p.drive = volume_drive("second_start");
  p.script = kChooseVolume2 + kFirstSetUp + "at 40s stop 99\n";
  ASSERT_EQ(p.run(), 99);
  const std::string config = read_file(p.drive / "rysa2.cfg");
  ASSERT_FALSE(config.empty());

  p.script = kChooseVolume2 + "at 7.5s key press Escape\nat 14s key press Escape\nat 30s stop 99\n";
  EXPECT_EQ(p.run(), 0);
  const int summary = p.find_words(0, "Your configuration:");
  ASSERT_GE(summary, 0) << "the saved configuration, no questions";
  EXPECT_TRUE(p.seen[std::size_t(summary)].says("256-color VGA graphics"));
  EXPECT_EQ(p.find_words(0, "Do you want digital sound?"), -1);
  EXPECT_GT(p.find_mode(summary, 0x13), summary) << "Escape: no graphics of the volume, the launcher's menu";
  const Seen& last = p.seen.back();
  EXPECT_EQ(last.mode, 3);
  EXPECT_TRUE(all_blank(last)) << "a cleared text screen";
  EXPECT_EQ(read_file(p.drive / "rysa2.cfg"), config);
}

// Volume 1's menu left alone plays its demo on the user's drive the first start made, as it
// does on the build's drive: the same pictures at the same moments.
TEST(Product, VolumeOnesMenuLeftAlonePlaysItsDemoOnTheUsersDrive) {
  const std::string script =
      "at 3.2s key press Enter\n"  // volume 1
      "at 7.5s type \"nnkv\"\n"
      "at 15s frame menu.png\n"
      "at 40s frame demo.png\n"
      "at 41s stop 99\n";
  ProductRun users;
  users.drive = volume_drive("demo_users_drive");
  users.out = fresh_dir("demo_users_frames");
  users.script = script;
  ASSERT_EQ(users.run(), 99);
  ProductRun builds;
  builds.drive = fresh_dir("demo_builds_drive");
  for (const std::string& name : test::files_the_programs_read())
    fs::copy_file(fs::path(RYSA_BUILD_DRIVE) / name, builds.drive / name);
  builds.out = fresh_dir("demo_builds_frames");
  builds.script = script;
  ASSERT_EQ(builds.run(), 99);

  const pc::Frame menu = host::read_png(builds.out / "menu.png");
  const pc::Frame demo = host::read_png(builds.out / "demo.png");
  ASSERT_EQ(menu.width, 320) << "volume 1's menu";
  EXPECT_NE(demo.rgb, menu.rgb) << "on the build's drive the menu left alone plays the demo";
  EXPECT_EQ(host::read_png(users.out / "menu.png").rgb, menu.rgb);
  EXPECT_EQ(host::read_png(users.out / "demo.png").rgb, demo.rgb) << "no demo on the user's drive";
}

// The start-up batch file's parameters go through the chain batch file to the volume: /TEST
// makes it show its speed figure under the switch help and wait for a key.
TEST(Product, TheCommandLineReachesTheVolumeProgram) {
  ProductRun p;
  p.drive = volume_drive("parameters");
  p.script = kChooseVolume2 + "at 10s stop 99\n";
  EXPECT_EQ(p.run({"RYSA", "/test"}), 99);
  const int help = p.find_words(0, "RYSA2 /NOSND (If all else fails)");
  ASSERT_GE(help, 0);
  EXPECT_TRUE(p.seen.back().says("32768")) << "waiting for a key after the figure";
}

// PC_BUILD chooses the build: without its shape file volume 2 ends with each build's own report.
TEST(Product, TheChosenBuildRunsTheVolume) {
  struct Case {
    host::VolumeBuild build;
    const char* report;
  };
  for (const Case& c : {Case{host::VolumeBuild::Worx, "Yikes!  An error has occured.  Please report this code:  115-"},
                        Case{host::VolumeBuild::SoundBlaster, "Yikes, this game is goofed!  Please report this code:  <9>"}}) {
    ProductRun p;
    p.drive = volume_drive("build");
    fs::remove(p.drive / "rysa2.sha");
    p.build = c.build;
    p.script = kChooseVolume2 + kFirstSetUp + "at 40s stop 99\n";
    EXPECT_EQ(p.run(), 1) << c.report;
    const int report = p.find_words(0, c.report);
    ASSERT_GE(report, 0) << c.report;
    // The product ends on the report, which the window keeps until a key.
    EXPECT_TRUE(p.seen.back().says(c.report)) << c.report;
    EXPECT_FALSE(p.blank_at_end) << c.report;
    EXPECT_EQ(p.find_mode(report, 0x13), -1) << "no launcher after the report";
    EXPECT_EQ(p.find_words(0, "Bad command or file"), -1) << c.report;
  }
}

// --- the loop of the batch files, with stand-ins for the programs ---

// Each start of the stand-in launcher takes its next turn: a volume "1" to "3" or "esc",
// written to the chain batch file as the launcher writes it; "early", an end with 1 that
// writes nothing (the cursor below the third row); "fails", a chain batch file that cannot be
// written (a runtime error, 101).
std::vector<std::string> g_turns;
std::vector<std::string> g_started;
int g_volume_status = 0;

int stand_in_launcher(int, char**) {
  g_started.push_back("LAUNCHER");
  if (g_started.size() > 20) throw pc::ProgramExit{255, true};  // a loop that never ends
  const std::string turn = g_turns.empty() ? "esc" : g_turns.front();
  if (!g_turns.empty()) g_turns.erase(g_turns.begin());
  if (turn == "early") return 1;
  if (turn == "fails") return 101;
  std::string batch;
  if (turn != "esc") batch = "rvfile" + turn + ".EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n";
  const int h = pc::dos_create("rvfileb.bat");
  pc::dos_write(h, batch.data(), u16(batch.size()));
  pc::dos_close(h);
  return 0;
}

int stand_in_volume(int, char** argv) {
  g_started.push_back(argv[0]);
  return g_volume_status;
}

TEST(Product, TheBatchFilesGoBackToTheLauncherUntilEscapeOrAnError) {
  struct Case {
    const char* what;
    std::vector<std::string> turns;
    int volume_status;
    std::vector<std::string> started;
    int status;
  };
  const Case cases[] = {
      {"two volumes, then Escape", {"1", "3", "esc"}, 0, {"LAUNCHER", "RVFILE1", "LAUNCHER", "RVFILE3", "LAUNCHER"}, 0},
      {"a volume ends on an error report", {"2", "esc"}, 1, {"LAUNCHER", "RVFILE2"}, 1},
      {"the launcher ends early after a volume", {"2", "early"}, 0, {"LAUNCHER", "RVFILE2", "LAUNCHER"}, 1},
      {"the chain batch file cannot be written", {"fails"}, 0, {"LAUNCHER"}, 101},
  };
  for (const Case& c : cases) {
    const fs::path drive = volume_drive("loop");
    // What an earlier run left: it must not start again.
    std::ofstream(drive / "rvfileb.bat", std::ios::binary) << "rvfile3.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n";
    g_turns = c.turns;
    g_started.clear();
    g_volume_status = c.volume_status;
    set_programs([](const std::string& name) -> std::optional<pc::LoadedProgram> {
      if (name == "LAUNCHER.EXE") return pc::LoadedProgram{stand_in_launcher, nullptr};
      if (name == "RVFILE1.EXE" || name == "RVFILE2.EXE" || name == "RVFILE3.EXE")
        return pc::LoadedProgram{stand_in_volume, nullptr};
      return std::nullopt;
    });
    pc::MachineConfig mc;
    mc.drive = drive;
    pc::Machine m(mc);
    EXPECT_EQ(pc::run_program(m, start_product, {"RYSA"}), c.status) << c.what;
    EXPECT_EQ(g_started, c.started) << c.what;
  }
}

}  // namespace
}  // namespace product

// The whole product under the headless host: the start-up batch file runs the launcher, and the
// chain batch file it writes starts the chosen volume, on one machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/script.h"
#include "pc/bda.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "product/modules.h"
#include "product/product.h"
#include "product/user_drive.h"

namespace product {
namespace {

namespace fs = std::filesystem;
using pc::u16;
using pc::u8;

fs::path fresh_dir(const std::string& name) {
  fs::path dir = fs::path(TEST_OUT_DIR) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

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
  std::string script;
  host::VolumeBuild build = host::VolumeBuild::Worx;
  std::vector<Seen> seen;

  int run(std::vector<std::string> args = {"RYSA"}) {
    seen.clear();
    set_programs(module_loader(program_files(RYSA_PROGRAMS_DIR, build)));
    host::HeadlessHost host(host::parse_script(script), drive);
    pc::MachineConfig mc;
    mc.drive = drive;
    mc.host = &host;
    pc::Machine m(mc);
    host.start(m);
    for (int i = 0; i < 1200; ++i) {
      const double at = 0.05 * i;
      m.scheduler().at(pc::Ticks(at * double(pc::kPitHz)), [this, &m, at] { look(m, at); });
    }
    const int status = pc::run_program(m, start_product, args);
    look(m, 1e9);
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

TEST(Product, TheLauncherMenuThenVolumeTwoInOneRun) {
  ProductRun p;
  p.drive = volume_drive("first_start");
  p.script = kChooseVolume2 + kFirstSetUp + "at 40s stop 99\n";
  EXPECT_EQ(p.run(), 0);
  const int menu = p.find_mode(0, 0x13);
  ASSERT_GE(menu, 0) << "the launcher's picture menu";
  const int title = p.find_words(menu, "Rysa takes the long way down");
  ASSERT_GT(title, menu) << "volume 2's title screen";
  const int question = p.find_words(title, "Do you want digital sound?");
  EXPECT_GE(question, title) << "its set-up dialog";
  const int game = p.find_mode(question, 0x13);
  EXPECT_GT(game, question) << "then its own graphics";
  const int end = p.find_words(game, "Bad command or file name");
  EXPECT_GT(end, game) << "rvfilea.bat is not there, and the product ends";
  EXPECT_EQ(p.seen.back().mode, 3);
  EXPECT_EQ(read_file(p.drive / "rvfileb.bat"), "rvfile2.EXE %1 %2 %3\r\nrvfilea.bat %1 %2 %3\r\n");
  EXPECT_TRUE(fs::exists(p.drive / "rysa2.cfg"));
}

TEST(Product, ASecondStartKeepsTheConfigurationAndEscapeInTheSetUpEndsAtTheTextScreen) {
  ProductRun p;
  p.drive = volume_drive("second_start");
  p.script = kChooseVolume2 + kFirstSetUp + "at 40s stop 99\n";
  ASSERT_EQ(p.run(), 0);
  const std::string config = read_file(p.drive / "rysa2.cfg");
  ASSERT_FALSE(config.empty());

  p.script = kChooseVolume2 + "at 7.5s key press Escape\nat 30s stop 99\n";
  EXPECT_EQ(p.run(), 0);
  const int summary = p.find_words(0, "Your configuration:");
  ASSERT_GE(summary, 0) << "the saved configuration, no questions";
  EXPECT_TRUE(p.seen[std::size_t(summary)].says("256-color VGA graphics"));
  EXPECT_EQ(p.find_words(0, "Do you want digital sound?"), -1);
  EXPECT_EQ(p.find_mode(summary, 0x13), -1) << "Escape: no graphics";
  const Seen& last = p.seen.back();
  EXPECT_EQ(last.mode, 3);
  EXPECT_TRUE(last.says("Bad command or file name"));
  EXPECT_FALSE(last.says("Your configuration:")) << "a cleared text screen";
  EXPECT_EQ(read_file(p.drive / "rysa2.cfg"), config);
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
    // (The interpreter's message may follow the advice on its row.)
    EXPECT_GE(p.find_words(report, "Bad command or file"), report) << "and the batch goes on";
  }
}

}  // namespace
}  // namespace product

// The set-up dialog in a whole program run: from the first start without a configuration
// file to the loading window, the summary on the next start, and Escape at each question.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/config.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/sound.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "pc/api.h"
#include "pc/program.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_cfg.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

constexpr int kStopped = 77;  // the script ends the run once the loading window has shown
constexpr double kFirstFrame = 0.5, kLastFrame = 4.0, kFrameStep = 0.025;

fs::path built_drive() { return fs::path(TEST_BINARY_DIR) / "drive"; }

fs::path fresh_dir(const std::string& name) {
  fs::path dir = fs::path(TEST_OUT_DIR) / "dialog_test_out" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<u8> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

bool plain(const pc::Frame& f, int x0, int y0, int x1, int y1) {
  const u32 first = f.at(x0, y0);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (f.at(x, y) != first) return false;
  return true;
}

// The loading window at (48, 56) to (239, 119) and its last line at y 160, nothing above.
bool shows_loading_window(const pc::Frame& f) {
  return f.width == 320 && plain(f, 0, 0, 320, 48) && !plain(f, 48, 56, 240, 120) &&
         !plain(f, 64, 160, 230, 168);
}

// Each run gets a copy of the built drive with an empty data directory, named by /P.
struct DialogRun : ::testing::Test {
  fs::path drive, out;

  void SetUp() override {
    if (!fs::exists(built_drive() / "rysa1.sha")) GTEST_SKIP() << "no built drive";
  }

  void new_drive(const std::string& name) {
    drive = fresh_dir(name + "_drive");
    out = fresh_dir(name);
    fs::copy(built_drive(), drive, fs::copy_options::recursive);
    fs::create_directories(drive / "data");
  }
  fs::path cfg_file() const { return drive / "data" / cfgfname; }

  // The state a program starts with; earlier tests in this process changed it.
  static void fresh_program_state() {
    std::memset(hiname, 0, sizeof hiname);
    std::memset(hiscore, 0, sizeof hiscore);
    std::memset(savename, 0, sizeof savename);
    cf = {};
    vocflag = 1;
    musicflag = 1;
    joyxl = joyxc = joyxr = joyyu = joyyc = joyyd = 0;
    default_vgapal(vgapal);
  }

  // Frames every 25 ms as f<n>.png; the keys go in as a script's lines.
  int run_with_frames(const std::string& keys) {
    fresh_program_state();
    std::string script = keys;
    for (int n = 0; kFirstFrame + n * kFrameStep <= kLastFrame; ++n)
      script += "at " + std::to_string(int((kFirstFrame + n * kFrameStep) * 1000)) + "ms frame f" +
                std::to_string(n) + ".png\n";
    script += "at " + std::to_string(int(kLastFrame * 1000) + 500) + "ms stop " +
              std::to_string(kStopped) + "\n";
    host::HeadlessConfig config;
    config.machine.drive = drive;
    config.script = script;
    config.out = out;
    return host::run_headless(&rysa::main, {"RYSA1", "/pdata\\"}, config);
  }

  std::vector<pc::Frame> frames() const {
    std::vector<pc::Frame> v;
    for (int n = 0; fs::exists(out / ("f" + std::to_string(n) + ".png")); ++n)
      v.push_back(host::read_png(out / ("f" + std::to_string(n) + ".png")));
    return v;
  }

  bool loading_window_seen() const {
    for (const auto& f : frames())
      if (shows_loading_window(f)) return true;
    return false;
  }
};

// The file the first run leaves: empty tables and the answers (digital on, music off, the
// keyboard, EGA).
std::vector<u8> expected_file() {
  std::vector<u8> b(254, 0);
  b[232 + 16] = kModeEga;  // video mode
  b[232 + 20] = 1;         // digital sound
  return b;
}

TEST_F(DialogRun, FirstStartAsksEverythingAndSecondStartConfirms) {
  new_drive("first");
  int status = run_with_frames("at 1s type \"y\"\nat 1.2s type \"n\"\nat 1.4s type \"k\"\n"
                               "at 1.6s type \"e\"\n");
  EXPECT_EQ(status, kStopped) << "frames in " << out;
  EXPECT_TRUE(loading_window_seen()) << "frames in " << out;
  EXPECT_EQ(x_ourmode, kModeEga);
  ASSERT_TRUE(fs::exists(cfg_file()));
  EXPECT_EQ(read_file(cfg_file()), expected_file());

  // The next start shows the summary; Enter goes straight on.
  fs::path first_out = out;
  out = fresh_dir("second");
  status = run_with_frames("at 1s key press Enter\n");
  EXPECT_EQ(status, kStopped) << "frames in " << out;
  EXPECT_TRUE(loading_window_seen()) << "frames in " << out;
  EXPECT_EQ(x_ourmode, kModeEga);
  EXPECT_EQ(read_file(cfg_file()), expected_file());
  EXPECT_EQ(cf.askall, 0);
  EXPECT_EQ(vocflag, 1);
  EXPECT_EQ(musicflag, 0);
}

// Escape at any question or at the summary: the program ends on a cleared text screen and
// writes no file.
struct EscapeCase {
  const char* keys;  // typed before the Escape
  bool saved;        // a configuration file from an earlier run: the summary comes first
};

class EscapeRun : public DialogRun, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeRun, EndsOnClearedTextScreenWithoutWriting) {
  const EscapeCase& c = GetParam();
  new_drive(std::string("escape_") + (c.saved ? "saved" : std::to_string(std::strlen(c.keys))));
  if (c.saved) {
    std::ofstream f(cfg_file(), std::ios::binary);
    const auto b = expected_file();
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  fresh_program_state();
  host::HeadlessHost host(
      host::parse_script(std::string("at 1s type \"") + c.keys + "\\e\"\nat 5s stop 99\n"), out);
  pc::MachineConfig mc;
  mc.drive = drive;
  mc.host = &host;
  pc::Machine m(mc);
  host.start(m);
  EXPECT_EQ(pc::run_program(m, &rysa::main, {"RYSA1", "/pdata\\"}), 0);
  EXPECT_EQ(pc::peekb(0x40, 0x49), 3) << "text mode";
  for (u16 cell = 0; cell < 2000; ++cell) {
    ASSERT_EQ(pc::peekb(0xB800, u16(cell * 2)), ' ') << cell;
    ASSERT_EQ(pc::peekb(0xB800, u16(cell * 2 + 1)), 0x0F) << cell;
  }
  if (c.saved) {
    EXPECT_EQ(read_file(cfg_file()), expected_file()) << "the saved file changed";
  } else {
    EXPECT_FALSE(fs::exists(cfg_file()));
  }
}

INSTANTIATE_TEST_SUITE_P(AtEachQuestion, EscapeRun,
                         ::testing::Values(EscapeCase{"", false}, EscapeCase{"y", false},
                                           EscapeCase{"yn", false}, EscapeCase{"ynk", false},
                                           EscapeCase{"", true}),
                         [](const auto& i) {
                           const std::string keys = i.param.keys;
                           return std::string(i.param.saved ? "SavedSetup" : "FirstRun") + (keys.empty() ? "" : "_After_" + keys);
                         });

}  // namespace
}  // namespace rysa

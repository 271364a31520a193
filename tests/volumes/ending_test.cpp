// The end of a volume as a player meets it, in each video mode: a game saved at the entry of
// the volume's last level is restored from the menu and played to the end with held keys; the
// ending pages follow, then the high-score entry, and Escape in the menu ends the program;
// the closing scene shows each text of the level whole or not at all. Each step holds its keys
// until the game shows what the step is for; its picture goes into the test's folder, and the
// keys held are written down there as a script.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/program.h"
#include "pc/video.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_play.h"
#include "tests/game/test_dirs.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/rplayer.h"

namespace rysa::test {
namespace {

namespace fs = std::filesystem;
using pc::Key;

constexpr u8 kModes[] = {kModeCga, kModeEga, kModeVga};
const char* mode_name(u8 mode) { return mode == kModeCga ? "cga" : mode == kModeEga ? "ega" : "vga"; }

// The set-up offered from the configuration file is confirmed, the menu's R restores the first
// slot.
constexpr const char* kStartScript =
    "at 1s key press Enter\n"
    "at 3s type \"r\"\n"
    "at 4s key press Enter\n";
constexpr double kStepsFrom = 5;  // seconds
constexpr int kStuck = 99;        // exit status of a run whose step never came

struct Step {
  const char* frame;      // the picture taken when the step is done
  std::vector<Key> hold;  // keys held meanwhile
  std::function<bool()> done;
  const char* type = "";  // typed when the step starts
};

const objtype& rysa() { return objs[0]; }
bool playing() { return gamevp != nullptr && gameover == 0 && newlevel[0] == 0 && scrnxs == 15; }

// Seconds since the current step started, kept by the host.
double step_seconds = 0;
std::function<bool()> after(double seconds, std::function<bool()> also = [] { return true; }) {
  return [seconds, also] { return step_seconds >= seconds && also(); };
}
bool on_page() { return scrnxs == 20; }

// The board's texts that the view shows only in part, each as its words and place.
std::vector<std::string> texts_cut_by_the_view() {
  std::vector<std::string> cut;
  if (gamevp == nullptr) return cut;
  const vptype& v = *gamevp;
  for (s16 o = 1; o < numobjs; ++o) {
    const objtype& t = objs[o];
    if ((t.kind != TEXT8 && t.kind != TEXT6) || t.text == nullptr) continue;
    // As the two kinds print them: 8 by 8 pixels a character, or 6 by 6 one pixel lower.
    const int size = t.kind == TEXT8 ? 8 : 6;
    const int left = t.x, top = t.kind == TEXT8 ? t.y : t.y + 1;
    const int right = left + size * int(std::strlen(t.text)), bottom = top + size;
    const bool inside = left >= v.originx && right <= v.originx + v.width && top >= v.originy &&
                        bottom <= v.originy + v.height;
    const bool outside = right <= v.originx || left >= v.originx + v.width || bottom <= v.originy ||
                         top >= v.originy + v.height;
    if (!inside && !outside)
      cut.push_back(std::string(t.text) + " at (" + std::to_string(t.x) + ", " + std::to_string(t.y) + ")");
  }
  return cut;
}

class EndingHost : public host::HeadlessHost {
 public:
  EndingHost(fs::path out, std::vector<Step> steps)
      : HeadlessHost(host::parse_script(kStartScript), out), out_(out), steps_(std::move(steps)) {
    script_ << kStartScript;
  }

  void retrace(pc::Machine& m) override {
    HeadlessHost::retrace(m);
    if (next_ >= steps_.size() || m.now() < pc::ticks_from_ms(std::uint64_t(kStepsFrom * 1000))) return;
    if (!begun_) begin(m);
    step_seconds = double(m.now() - step_start_) / pc::kPitHz;
    if (step_seconds > 60) {
      failed_ = steps_[next_].frame;
      end(m);
    }
    if (!steps_[next_].done()) return;
    for (Key k : steps_[next_].hold) key(m, k, false);
    m.video().render(frame_);
    host::write_png(out_ / steps_[next_].frame, frame_);
    frames_.push_back(frame_);
    cut_texts_.push_back(texts_cut_by_the_view());
    script_ << "at " << micros(m) << "us frame " << steps_[next_].frame << "\n";
    if (++next_ == steps_.size()) return;
    begin(m);
  }

  std::string script() const { return script_.str(); }
  size_t steps_done() const { return next_; }
  const std::string& failed() const { return failed_; }
  const std::vector<pc::Frame>& frames() const { return frames_; }
  // For each frame, the texts of the board that the view cut.
  const std::vector<std::vector<std::string>>& cut_texts() const { return cut_texts_; }

 private:
  void begin(pc::Machine& m) {
    begun_ = true;
    step_start_ = m.now();
    for (Key k : steps_[next_].hold) key(m, k, true);
    const std::string text = steps_[next_].type;
    if (text.empty()) return;
    script_ << "at " << micros(m) << "us type \"" << escaped(text) << "\"\n";
    pc::Ticks at = m.now();
    for (char c : text)
      for (const auto& [k, down] : pc::keys_for_char(c)) {
        m.scheduler().at(at, [&m, k = k, down = down] { m.keyboard().host_key(k, down); });
        at += host::kKeyStepTicks;
      }
  }
  static std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\r' ? "\\r" : c == '\x1b' ? "\\e" : std::string(1, c);
    return out;
  }
  static std::uint64_t micros(const pc::Machine& m) {
    return (m.now() * 1000000 + pc::kPitHz - 1) / pc::kPitHz;
  }
  void key(pc::Machine& m, Key k, bool down) {
    m.keyboard().host_key(k, down);
    script_ << "at " << micros(m) << "us key " << (down ? "down " : "up ") << pc::key_name(k) << "\n";
  }
  [[noreturn]] void end(pc::Machine& m) {
    script_ << "at " << micros(m) << "us stop " << kStuck << "\n";
    throw pc::ProgramExit{kStuck};
  }

  fs::path out_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool begun_ = false;
  pc::Ticks step_start_ = 0;
  std::ostringstream script_;
  std::string failed_;
  pc::Frame frame_;
  std::vector<pc::Frame> frames_;
  std::vector<std::vector<std::string>> cut_texts_;
};

// True once `cond` has held for `seconds`.
std::function<bool()> held_for(double seconds, std::function<bool()> cond) {
  auto since = std::make_shared<double>(-1);
  return [=] {
    if (!cond()) {
      *since = -1;
      return false;
    }
    if (*since < 0) *since = step_seconds;
    return step_seconds - *since >= seconds;
  };
}
// True once the blinking floor has vanished and come back: it carries her for a whole phase.
std::function<bool()> blink_floor_returns() {
  auto gone = std::make_shared<bool>(false);
  return [gone] {
    const bool floor = (info[TILE_BLINK].flags & TF_NOFLOOR) == 0;
    if (!floor) *gone = true;
    return *gone && floor;
  };
}

// The last level of each volume, from its entry to its end.
std::vector<Step> last_level_steps() {
  switch (pgmname[4]) {
    case '1':
      return {
          {"01_last_level.png", {}, [] { return playing() && rysa().stat == 0; }},
          {"02_ladder_built.png", {Key::Right}, [] { return rysa().x >= 384; }},
          // Up until her feet are above the upper floor, and on a while: at the top of the
          // ladder she falls back and grabs it again. Let go; then Right takes her off.
          {"03_up_the_ladder.png", {Key::Up}, held_for(0.6, [] { return rysa().y <= 160; })},
          {"04_hanging.png", {}, after(0.5)},
          {"05_upper_floor.png", {Key::Right},
           [] { return rysa().stat == 0 && rysa().y == 160 && rysa().x >= 416; }},
          {"06_at_the_lava.png", {Key::Right}, [] { return rysa().x >= 616; }},
          {"07_bridge_solid.png", {}, blink_floor_returns()},
          {"08_the_end.png", {Key::Right}, [] { return gameover == 2; }},
      };
    case '2':
      return {
          {"01_last_level.png", {}, [] { return playing() && rysa().stat == 0; }},
          {"02_blade.png", {Key::Right}, [] { return rysa().x >= 80; }},
          {"03_over_the_field.png", {Key::Right, Key::LeftShift},
           [] { return rysa().stat == 0 && rysa().x >= 176; }},
          {"04_the_end.png", {Key::Right}, [] { return gameover == 2; }},
      };
    case '3':
      return {
          {"01_last_level.png", {}, [] { return playing() && rysa().stat == 0; }},
          {"02_the_end.png", {Key::Right}, [] { return gameover == 2; }},
      };
    default: return {};
  }
}

struct Ending : ::testing::TestWithParam<u8> {};

TEST_P(Ending, LastLevelPlayedToTheEndingPagesAndTheHighScores) {
  std::vector<Step> steps = last_level_steps();
  if (steps.empty()) GTEST_SKIP() << "no steps for " << pgmname;
  const size_t level_steps = steps.size();
  auto in_menu = [] { return std::strcmp(curlevel, introboard) == 0 && macplay == 0; };
  steps.push_back({"09_ending_page_1.png", {}, after(2.5, on_page)});
  steps.push_back({"10_ending_page_2.png", {}, after(2.5, on_page), " "});
  steps.push_back({"11_high_score.png", {}, after(2.5, [] { return !on_page(); }), " "});
  steps.push_back({"12_named.png", {}, after(1.5, [] { return std::strcmp(hiname[0], "RYSA") == 0; }), "RYSA\r"});
  steps.push_back({"13_menu.png", {}, after(2, in_menu)});
  steps.push_back({"14_quit.png", {}, [] { return false; }, "\x1b"});

  const fs::path out = own_test_dir("ending") / mode_name(GetParam());
  const fs::path drive = out / "drive";
  fs::remove_all(out);
  fs::create_directories(drive);
  for (const auto& e : fs::directory_iterator(fs::path(TEST_BINARY_DIR) / "drive"))
    if (e.is_regular_file()) fs::copy_file(e.path(), drive / e.path().filename());
  // A configuration that needs no questions and names save slot 1, and the game saved there:
  // the entry of the last level.
  std::vector<char> cfg(254, 0);
  std::strcpy(cfg.data() + 160, "LAST");
  cfg[232 + 16] = char(GetParam());
  std::ofstream(drive / cfgfname, std::ios::binary).write(cfg.data(), std::streamsize(cfg.size()));
  const char* last = pgmname[4] == '1' ? "9.ry1" : pgmname[4] == '2' ? "8.ry2" : "9.ry3";
  fs::copy_file(drive / last, drive / (std::string(savepfx) + ".0"));

  EndingHost host(out, steps);
  pc::MachineConfig config;
  config.drive = drive;
  config.host = &host;
  int status = -1;
  {
    pc::Machine machine(config);
    host.start(machine);
    status = pc::run_program(machine, &rysa::main, {pgmname});
    host.finish(machine);
  }
  std::ofstream(out / "ending.script") << host.script();
  ASSERT_EQ(host.steps_done(), steps.size() - 1) << "stuck before " << host.failed() << "; frames in " << out;
  EXPECT_EQ(status, 0) << "the menu's Escape did not end the program";
  EXPECT_STREQ(hiname[0], "RYSA");
  EXPECT_GT(hiscore[0], 0);

  // The closing scene, as the level ends and again behind the high-score entry: each text of
  // the board shows whole or not at all.
  const size_t the_end = level_steps - 1, high_score = level_steps + 2;
  for (size_t f : {the_end, high_score})
    EXPECT_EQ(host.cut_texts()[f], std::vector<std::string>{}) << steps[f].frame;

  // The pages are pictures of their own: each differs from the level and from the other.
  auto differing = [](const pc::Frame& a, const pc::Frame& b) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
  };
  const pc::Frame& level = host.frames()[level_steps - 1];
  const pc::Frame& page1 = host.frames()[level_steps];
  const pc::Frame& page2 = host.frames()[level_steps + 1];
  EXPECT_GT(differing(level, page1), 20000);
  EXPECT_GT(differing(page1, page2), 5000);
}

INSTANTIATE_TEST_SUITE_P(Modes, Ending, ::testing::ValuesIn(kModes),
                         [](const auto& mode) { return std::string(mode_name(mode.param)); });

}  // namespace
}  // namespace rysa::test

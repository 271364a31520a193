// Volume 1 played as a user plays it: from the map into the dungeon, through its door, up its
// lift and over its bridge, out by its exit and back on the map, where the gem opens the gate.
// The keys are held step by step until the game shows what the step is for; the keys pressed
// and the frames taken are written down as a script, which then plays the same run again on
// the plain headless host and must give the same pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/config.h"
#include "game/gamectrl.h"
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
#include "shell/verdan_play.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/rplayer.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;
using pc::Key;

// Until the set-up dialog is answered (no sound, no music, keyboard, VGA) and the main menu's
// P starts a new game.
constexpr const char* kStartScript = "at 1s type \"nnkv\"\nat 8s key press P\n";

struct Step {
  const char* frame;        // the picture taken when the step is done
  std::vector<Key> hold;    // keys held meanwhile
  std::function<bool()> done;
};

bool on_board(const char* name) { return std::strcmp(curlevel, name) == 0; }
bool playing() { return gamevp != nullptr && gameover == 0 && newlevel[0] == 0; }
const objtype& rysa() { return objs[0]; }

// Runs the steps at the display's retraces and writes down what it does as a script.
class WalkHost : public host::HeadlessHost {
 public:
  WalkHost(fs::path out, std::vector<Step> steps)
      : HeadlessHost(host::parse_script(kStartScript), out), out_(out), steps_(std::move(steps)) {
    script_ << kStartScript;
  }

  void retrace(pc::Machine& m) override {
    HeadlessHost::retrace(m);
    if (next_ >= steps_.size() || !started(m)) return;
    if (++frames_in_step_ > kStepLimit) {
      failed_ = steps_[next_].frame;
      end(m);
    }
    if (!steps_[next_].done()) return;
    const Step& s = steps_[next_];
    for (Key k : s.hold) key(m, k, false);
    m.video().render(frame_);
    host::write_png(out_ / s.frame, frame_);
    script_ << "at " << micros(m) << "us frame " << s.frame << "\n";
    frames_in_step_ = 0;
    if (++next_ == steps_.size()) end(m);
    for (Key k : steps_[next_].hold) key(m, k, true);
  }

  std::string script() const { return script_.str(); }
  size_t steps_done() const { return next_; }
  const std::string& failed() const { return failed_; }

 private:
  static constexpr int kStepLimit = 70 * 60;  // a minute of retraces

  // Times in whole microseconds, never before the moment itself.
  static std::uint64_t micros(const pc::Machine& m) {
    return (m.now() * 1000000 + pc::kPitHz - 1) / pc::kPitHz;
  }
  bool started(const pc::Machine& m) const { return m.now() > pc::ticks_from_ms(8000); }
  void key(pc::Machine& m, Key k, bool down) {
    m.keyboard().host_key(k, down);
    script_ << "at " << micros(m) << "us key " << (down ? "down " : "up ") << pc::key_name(k)
            << "\n";
  }
  [[noreturn]] void end(pc::Machine& m) {
    script_ << "at " << micros(m) << "us stop 0\n";
    throw pc::ProgramExit{0};
  }

  fs::path out_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int frames_in_step_ = 0;
  std::ostringstream script_;
  std::string failed_;
  pc::Frame frame_;
};

struct Volume1Walk : ::testing::Test {
  fs::path drive, out;
  Volume1Walk() {
    const fs::path base = fs::path(TEST_OUT_DIR) / "volume1_walk";
    drive = base / "drive";
    out = base / "frames";
    fs::remove_all(base);
    fs::create_directories(drive);
    fs::create_directories(out / "replay");
  }
  // A fresh drive, and the process-wide state a program would have fresh: no data directory
  // left from an earlier run's switch.
  void fresh_drive() {
    path[0] = 0;
    fs::remove_all(drive);
    fs::create_directories(drive);
    fs::copy(fs::path(TEST_BINARY_DIR) / "drive", drive, fs::copy_options::recursive);
  }
  static std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

// True once the walker stands on the map again and the play loop has drawn two passes there.
std::function<bool()> back_on_the_map() {
  auto since = std::make_shared<s16>(-1);
  return [since] {
    if (rysa().kind != TINY || !playing()) return false;
    if (*since < 0) *since = gamecount;
    return s16(gamecount - *since) >= 2;
  };
}

TEST_F(Volume1Walk, FromTheMapThroughTheDungeonAndBack) {
  const std::vector<Step> steps = {
      {"01_map.png", {}, [] { return playing() && on_board("map.ry1") && rysa().kind == TINY; }},
      {"02_below_the_hut.png", {Key::Right}, [] { return rysa().x >= 162; }},
      {"03_dungeon.png", {Key::Up}, [] { return on_board("8.ry1") && playing() && rysa().stat == 0; }},
      {"04_apple_and_key.png", {Key::Right}, [] { return invcount(INV_KEY) == 1; }},
      {"05_door_opens.png", {Key::Right}, [] { return tileat(14, 18) != TILE_DOORTOP; }},
      {"06_at_the_lift.png", {Key::Right}, [] { return rysa().x >= 288; }},
      {"07_lift_up.png", {Key::Up}, [] { return rysa().y <= 240; }},
      {"08_at_the_lever.png", {Key::Right}, [] { return rysa().x >= 368; }},
      {"09_bridge.png", {Key::Down}, [] { return tileat(29, 17) == TILE_BRIDGE; }},
      {"10_gem.png", {Key::Right}, [] { return invcount(INV_GEM) == 1; }},
      {"11_back_on_the_map.png", {Key::Right}, back_on_the_map()},
      {"12_down_to_the_path.png", {Key::Down}, [] { return rysa().y >= 195; }},
      {"13_at_the_crossing.png", {Key::Right}, [] { return rysa().x >= 244; }},
      {"14_south.png", {Key::Down}, [] { return rysa().y >= 259; }},
      {"15_east.png", {Key::Right}, [] { return rysa().x >= 404; }},
      {"16_north.png", {Key::Up}, [] { return rysa().y <= 196; }},
      {"17_gate_opens.png", {Key::Right}, [] { return tileat(29, 12) != TILE_MAPGATE; }},
  };
  fresh_drive();
  WalkHost walker(out, steps);
  {
    pc::MachineConfig mc;
    mc.drive = drive;
    mc.host = &walker;
    pc::Machine machine(mc);
    walker.start(machine);
    pc::run_program(machine, &rysa::main, {"RYSA1"});
  }
  ASSERT_EQ(walker.steps_done(), steps.size()) << "stuck before " << walker.failed();
  EXPECT_EQ(pl.score, 12 + 23 + 6) << "the apple, the gem and the flag";
  EXPECT_EQ(invcount(INV_GEM), 0) << "the gem opened the gate";
  std::ofstream(out / "walk.script") << walker.script();

  // The script written down plays the same run on the plain headless host.
  fresh_drive();
  host::HeadlessConfig config;
  config.machine.drive = drive;
  config.script = walker.script();
  config.out = out / "replay";
  host::run_headless(&rysa::main, {"RYSA1"}, config);
  for (const Step& s : steps) {
    EXPECT_EQ(bytes(out / s.frame), bytes(out / "replay" / s.frame)) << s.frame;
  }
}

}  // namespace
}  // namespace rysa

// Each volume's program, run whole under the headless host as a user would play it: past the
// set-up summary, a new game, then a saved game restored into a level full of creatures, of
// hazards, or of crawlers and texts. They move from frame to frame, and the same script gives
// the same frames again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/build.h"
#include "host/png_file.h"
#include "pc/frame.h"
#include "test_dirs.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

struct Volume {
  int number;
  const char* level;  // the level board restored as the saved game
  double look = 7.5;  // the first of the three looks, half a second apart
};

// The set-up summary confirmed, a new game, the restore key and the first slot, the hidden
// sequence that gives a shield (so that the run never ends in a death), a look at the level,
// then a few steps to the right. The looks fall where the creatures move in both builds: the
// WORX build's clock runs at 19.4 ticks a second, the Sound Blaster build's at 18.2, so the
// same pass comes at different times.
std::string script(double look) {
  auto at = [](double s) { return "at " + std::to_string(s) + "s"; };
  return "at 1s key press Enter\n"
         "at 3s type \"p\"\n"
         "at 4.5s frame start.png\n"
         "at 5s type \"r\"\n"
         "at 6s key press Enter\n"
         "at 7s type \"xxx\"\n" +
         at(look) + " frame a.png\n" + at(look + 0.5) + " frame b.png\n" + at(look + 1) +
         " frame c.png\n"
         "at 10s key down Right\n"
         "at 10.6s key up Right\n"
         "at 11s frame d.png\n"
         "at 12s stop\n";
}
const char* const kFrames[] = {"start.png", "a.png", "b.png", "c.png", "d.png"};

std::vector<char> bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Pixels that differ inside the play viewport (the game window's inner area).
int play_area_changes(const pc::Frame& a, const pc::Frame& b) {
  int n = 0;
  for (int y = 16; y < 184; ++y)
    for (int x = 80; x < 312; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

class CreatureRun : public ::testing::TestWithParam<Volume> {
 protected:
  fs::path dir = own_test_dir("creature_runs");

  // A drive with the built volume files, a configuration that names save slot 1 and the level
  // board saved in it.
  void make_drive(const fs::path& drive) {
    const Volume& v = GetParam();
    const fs::path built = fs::path(TEST_BINARY_DIR) / "drive";
    fs::create_directories(drive / "data");
    for (const auto& e : fs::directory_iterator(built)) fs::copy_file(e.path(), drive / e.path().filename());
    std::vector<char> cfg(254, 0);
    const std::string slot = "CRITTERS";
    std::copy(slot.begin(), slot.end(), cfg.begin() + 160);
    cfg[232 + 16] = 4;  // VGA
    std::ofstream(drive / "data" / ("rysa" + std::to_string(v.number) + ".cfg"), std::ios::binary)
        .write(cfg.data(), std::streamsize(cfg.size()));
    fs::copy_file(built / v.level, drive / "data" / ("ry" + std::to_string(v.number) + "save.0"));
  }

  int run(const fs::path& out) {
    const Volume& v = GetParam();
    const fs::path drive = out / "drive";
    make_drive(drive);
    std::ofstream(out / "script") << script(v.look);
    const std::string program = "rysa" + std::to_string(v.number) +
                                (build.kind == BuildKind::SoundBlaster ? "sb" : "");
    const std::string command = "PC_HOST=headless PC_DRIVE='" + drive.string() + "' PC_SCRIPT='" +
                                (out / "script").string() + "' PC_OUT='" + out.string() + "' '" +
                                (fs::path(TEST_BINARY_DIR) / "shell" / program).string() +
                                "' '/pdata\\' > '" + (out / "log").string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

TEST_P(CreatureRun, CreaturesMoveInARestoredLevelAndTheRunRepeatsExactly) {
  fs::remove_all(dir);
  const fs::path first = dir / "first", second = dir / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  ASSERT_EQ(run(first), 255) << "see " << first / "log";
  ASSERT_EQ(run(second), 255) << "see " << second / "log";

  for (const char* name : kFrames) {
    ASSERT_TRUE(fs::exists(first / name)) << name;
    EXPECT_EQ(bytes(first / name), bytes(second / name)) << name << " differs between the runs";
  }
  const pc::Frame start = host::read_png(first / "start.png");
  const pc::Frame a = host::read_png(first / "a.png");
  const pc::Frame b = host::read_png(first / "b.png");
  const pc::Frame c = host::read_png(first / "c.png");
  EXPECT_GT(play_area_changes(start, a), 10000) << "the level did not replace the start board";
  EXPECT_GT(play_area_changes(a, b), 100) << "nothing moved; frames in " << first;
  EXPECT_GT(play_area_changes(b, c), 100) << "nothing moved; frames in " << first;
}

std::string volume_name(const ::testing::TestParamInfo<Volume>& v) {
  return "Volume" + std::to_string(v.param.number);
}

INSTANTIATE_TEST_SUITE_P(Volumes, CreatureRun,
                         ::testing::Values(Volume{1, "6.ry1"}, Volume{2, "5.ry2"}, Volume{3, "7.ry3"}),
                         volume_name);
// The hazards and guardians, then the crawlers, runners and texts. By the hazard levels' first
// half second only a zapper hums; their vine spiders and bolls come into view a little later
// (volume 3's spider later still).
INSTANTIATE_TEST_SUITE_P(Hazards, CreatureRun,
                         ::testing::Values(Volume{1, "10.ry1", 8}, Volume{2, "10.ry2", 8},
                                           Volume{3, "10.ry3", 8.5}),
                         volume_name);
INSTANTIATE_TEST_SUITE_P(Crawlers, CreatureRun,
                         ::testing::Values(Volume{1, "11.ry1"}, Volume{2, "11.ry2"}, Volume{3, "11.ry3"}),
                         volume_name);

}  // namespace
}  // namespace rysa

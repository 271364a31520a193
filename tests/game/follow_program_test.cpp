// The whole program under the headless host, with arrow keys from a script: the view follows
// Rysa past the edge of the play area in each video mode, and the map walker of volume 1 walks
// its path from the start to the first level's hut. The frames stay in the test's folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/config.h"
#include "game/gr.h"
#include "game/win.h"
#include "game/sound.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "test_dirs.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

struct Mode {
  char key;  // the answer to the video question
  const char* name;
};
constexpr Mode kModes[] = {{'c', "cga"}, {'e', "ega"}, {'v', "vga"}};

// Runs volume `program` with the drive of the build and a script; the frames go to `dir`.
int run_volume(int (*program)(int, char**), const char* name, const fs::path& dir,
               const std::string& script) {
  fs::remove_all(dir);
  fs::create_directories(dir / "drive");
  fs::copy(fs::path(TEST_BINARY_DIR) / "drive", dir / "drive", fs::copy_options::recursive);
  default_vgapal(vgapal);
  vocflag = musicflag = 1;
  path[0] = 0;  // no data directory: an earlier run in this process may have named one
  host::HeadlessConfig config;
  config.machine.drive = dir / "drive";
  config.out = dir;
  config.script = script;
  return host::run_headless(program, {name}, config);
}

// The horizontal shift (a multiple of 4 up to 240) that turns the picture `from` into `to`
// on the given rows of the play area, or -1 when none does.
int shift_between(const pc::Frame& from, const pc::Frame& to, const vptype& vp, int y0, int y1) {
  for (int d = 4; d < vp.width; d += 4) {
    bool same = true;
    for (int y = vp.y + y0; same && y < vp.y + y1; ++y)
      for (int x = vp.x; same && x + d < vp.x + vp.width; ++x) same = to.at(x, y) == from.at(x + d, y);
    if (same) return d;
  }
  return -1;
}

struct FollowProgram : ::testing::TestWithParam<Mode> {};

// Volume 2 (its own program, started whole) begins on a board wider and taller than the play
// area. She walks right past the edge and the picture scrolls with her; she jumps, and the view
// follows her up and back down to where it keeps her in its band.
TEST_P(FollowProgram, ViewFollowsRysaPastTheEdge) {
  const fs::path dir = own_test_dir("follow_program_out");
  fs::remove_all(dir);
  fs::create_directories(dir / "drive");
  fs::copy(fs::path(TEST_BINARY_DIR) / "drive", dir / "drive", fs::copy_options::recursive);
  std::ofstream(dir / "keys.script") << "at 1s type \"nnk" << GetParam().key << "\"\n"
                                     << "at 8s key press P\n"
                                        "at 12s frame before.png\n"
                                        "at 12.2s key down Right\n"
                                        "at 13.2s key up Right\n"
                                        "at 14s frame after.png\n"
                                        "at 14.5s key down LeftShift\n"
                                        "at 14.6s key up LeftShift\n"
                                        "at 14.85s frame jump.png\n"
                                        "at 16s frame landed.png\n"
                                        "at 16.5s stop 99\n";
  const std::string cmd = "cd '" + dir.string() +
                          "' && PC_HOST=headless PC_DRIVE=drive PC_SCRIPT=keys.script PC_OUT=. '" +
                          VOLUME2_PROGRAM + "' > said 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 99) << "see " << dir / "said";

  // The play area as the game window lays it out.
  wintype win{};
  defwin(&win, 0, 0, 19, 10, 4, 5, 1);
  const vptype& vp = win.inner;
  const pc::Frame before = host::read_png(dir / "before.png");
  const pc::Frame after = host::read_png(dir / "after.png");
  const pc::Frame landed = host::read_png(dir / "landed.png");
  // The ground, from 16 pixels below her feet (board y 240) to the bottom of the view, which
  // starts at board y 120 (centred on her at the start).
  const int ground = 240 - 120;
  const int moved = shift_between(before, after, vp, ground, vp.height);
  EXPECT_GT(moved, 0) << "the ground did not scroll as she walked";
  EXPECT_EQ(moved % 8, 0) << "sideways the view moves 8 pixels at a time";
  // The jump took the view up and the landing brought it back 8 pixels higher than before:
  // the lowest view that keeps her in its band.
  bool landed_higher = true;
  for (int y = vp.y + ground; landed_higher && y < vp.y + vp.height - 8; ++y)
    for (int x = vp.x; landed_higher && x < vp.x + vp.width; ++x)
      landed_higher = landed.at(x, y + 8) == after.at(x, y);
  EXPECT_TRUE(landed_higher) << "frames in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Modes, FollowProgram, ::testing::ValuesIn(kModes),
                         [](const auto& mode) { return std::string(mode.param.name); });

struct MapWalkerProgram : ::testing::TestWithParam<Mode> {};

// From the castle, Right until the path turns north at the first crossing, then Up to the hut
// of level 1. Touching its checkpoint enters the level once checkpoints work; until then the
// walker stands on it.
TEST_P(MapWalkerProgram, WalksFromTheStartToTheFirstLevelsHut) {
  const fs::path dir = own_test_dir("follow_program_out");
  std::string script = std::string("at 1s type \"nnk") + GetParam().key + "\"\n" +
                       "at 8s key press P\n"
                       "at 12s frame walk0.png\n"
                       "at 12.2s key down Right\n"
                       "at 14s frame walk1.png\n"
                       "at 16s frame walk2.png\n"
                       "at 18s frame walk3.png\n"
                       "at 20s key up Right\n"
                       "at 20.2s key down Up\n"
                       "at 21s frame walk4.png\n"
                       "at 22s frame walk5.png\n"
                       "at 25s key up Up\n"
                       "at 25s frame walk6.png\n"
                       "at 26s stop 99\n";
  ASSERT_EQ(run_volume(&rysa::main, "RYSA1", dir, script), 99) << "frames in " << dir;

  const objtype& p = objs[0];
  const bool on_the_hut = p.kind == TINY && p.x + p.xl > 240 && p.x < 256 && p.y + p.yl > 112 &&
                          p.y < 128;
  const bool in_the_level = curlevel == std::string("1.ry1") && pl.level == 1;
  EXPECT_TRUE(on_the_hut || in_the_level)
      << "the walker stopped at (" << p.x << ", " << p.y << "); frames in " << dir;

  // On the way the view followed: each picture shows another part of the map.
  pc::Frame last = host::read_png(dir / "walk0.png");
  for (const char* name : {"walk2.png", "walk5.png"}) {
    const pc::Frame f = host::read_png(dir / name);
    int changed = 0;
    for (int y = gamevp->y; y < gamevp->y + gamevp->height; ++y)
      for (int x = gamevp->x; x < gamevp->x + gamevp->width; ++x) changed += f.at(x, y) != last.at(x, y);
    EXPECT_GT(changed, 1000) << name << " shows the same view as the frame before it";
    last = f;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, MapWalkerProgram, ::testing::ValuesIn(kModes),
                         [](const auto& mode) { return std::string(mode.param.name); });

}  // namespace
}  // namespace rysa

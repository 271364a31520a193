// The sample levels with water, open air and a frog's way: on each, Rysa goes from the start to
// the way out, changing form at the board's tokens, through the update tick and the refresh,
// as a player would. Pictures of each stage go into the test's folder to be looked at.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/shm.h"
#include "game/win.h"
#include "host/png_file.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "play_window.h"
#include "test_dirs.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

struct Input {
  s16 dx = 0, dy = 0;
  s16 flap_below = -1;  // fire 1 on every other tick while lower than this, as a player taps it
};

// One stage of a journey: hold the controls until the goal is met, for at most `ticks`.
struct Stage {
  const char* what;
  Input in;
  int ticks;
  std::function<bool()> done;
};

struct Journey {
  const char* board;
  int volume;
  s16 level;
  std::vector<Stage> stages;
};

bool is(s16 kind) { return objs[0].kind == kind; }
bool overlaps(s16 o, s16 x, s16 y, s16 w, s16 h) {
  const objtype& a = objs[o];
  return a.x + a.xl > x && x + w > a.x && a.y + a.yl > y && y + h > a.y;
}
// Object 0 touches the board's exit, the checkpoint whose text is "!".
// The walker reached the checkpoint of level n: it touches it, or the checkpoint took it in.
std::function<bool()> at_checkpoint(s16 n) {
  return [n] {
    if (pl.level == n) return true;
    const s16 c = findcheckpt(n);
    return c != 0 && overlaps(0, objs[c].x, objs[c].y, objs[c].xl, objs[c].yl);
  };
}
bool at_exit() {
  for (s16 o = 1; o < numobjs; ++o) {
    const objtype& c = objs[o];
    if (c.kind == CHECKPT && c.text != nullptr && std::strcmp(c.text, "!") == 0 &&
        overlaps(0, c.x, c.y, c.xl, c.yl))
      return true;
  }
  return false;
}

struct SampleLevels : ::testing::TestWithParam<Journey> {
  fs::path drive;
  std::unique_ptr<pc::Machine> machine;
  wintype win{};
  int tick_count = 0;

  SampleLevels() {
    std::string pattern = (fs::temp_directory_path() / "sample_levels_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive = pattern;
    const std::string sha = "rysa" + std::to_string(GetParam().volume) + ".sha";
    for (const std::string& name : {sha, std::string("rysa.dma"), std::string(GetParam().board)})
      fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / name, drive / name);
    pc::MachineConfig cfg;
    cfg.drive = drive;
    machine = std::make_unique<pc::Machine>(cfg);
    test::open_play_window(win, kModeVga, sha.c_str());
  }
  ~SampleLevels() override {
    test::close_play_window();
    machine.reset();
    fs::remove_all(drive);
  }

  // What the transformation tokens do on a touch (their own behaviour comes with the pick-ups).
  static void touch_tokens() {
    for (s16 o = 1; o < numobjs; ++o) {
      const objtype& t = objs[o];
      if (t.kind == TOKEN && t.cnt >= 0 && t.cnt < NUM_ITEMS && inv_xfm[t.cnt] == 1 &&
          overlaps(0, t.x, t.y, t.xl, t.yl))
        playerxfm(t.cnt);
    }
  }
  // One pass of the play loop's world: update, touches, refresh, purge.
  void tick(Input in) {
    dx1 = in.dx;
    dy1 = in.dy;
    fire1 = objs[0].y > in.flap_below && in.flap_below >= 0 && tick_count % 2 == 0 ? 1 : 0;
    fire2 = key = 0;
    updobjs(1);
    touch_tokens();
    updbotmsg();
    refresh(0);
    purgeobjs();
    ++tick_count;
  }
  void picture(const std::string& name) {
    pc::Frame frame;
    machine->video().render(frame);
    const fs::path dir = own_test_dir("sample_levels_out");
    fs::create_directories(dir);
    host::write_png(dir / (name + ".png"), frame);
  }
};

TEST_P(SampleLevels, RysaGetsFromTheStartToTheWayOut) {
  const Journey& j = GetParam();
  fs::remove_all(own_test_dir("sample_levels_out"));
  loadboard(j.board);
  pl.level = j.level;
  p_reenter(0);
  drawboard();
  for (int i = 0; i < 33; ++i) tick({});  // risen
  picture("0_start");
  int n = 0;
  for (const Stage& s : j.stages) {
    SCOPED_TRACE(s.what);
    int t = 0;
    while (t < s.ticks && !s.done()) {
      tick(s.in);
      ++t;
    }
    picture(std::to_string(++n) + "_" + s.what);
    ASSERT_TRUE(s.done()) << "stuck at (" << objs[0].x << ", " << objs[0].y << "), kind "
                          << int(objs[0].kind) << ", after " << t << " ticks";
    // The view keeps her inside the play area.
    EXPECT_GE(objs[0].x + objs[0].xl, gamevp->originx);
    EXPECT_LE(objs[0].x, gamevp->originx + gamevp->width);
    EXPECT_GE(objs[0].y + objs[0].yl, gamevp->originy);
    EXPECT_LE(objs[0].y, gamevp->originy + gamevp->height);
  }
  EXPECT_GT(pl.health, 0);
}

[[maybe_unused]] constexpr Input Left{-1, 0};
constexpr Input Right{1, 0}, Up{0, -1}, Down{0, 1}, RightDown{1, 1}, RightUp{1, -1},
    JumpRight{1, 0, 0};
// Flying right no higher than about y 64, or straight up.
constexpr Input FlyRight{1, 0, 72}, FlyUp{0, 0, 64};

const Journey kJourneys[] = {
    // The maps: along the paths to the ways into the levels.
    {"map.ry1",
     1,
     127,
     {
         {"to_the_first_crossing", Right, 200, [] { return objs[0].x == 252; }},
         {"down_to_the_next", Down, 100, [] { return objs[0].y >= 256; }},
         {"along_the_south_path", Right, 200, [] { return objs[0].x == 412; }},
         {"down_into_level_4", Down, 100, at_checkpoint(4)},
     }},
    {"map.ry1",
     1,
     127,
     {
         {"up_into_level_5", Up, 100, at_checkpoint(5)},
     }},
    {"map.ry3",
     3,
     0,
     {
         {"to_the_second_crossing", Right, 300, [] { return objs[0].x == 364; }},
         {"up_into_level_3", Up, 200, at_checkpoint(3)},
     }},
    // The huts of the hazard and crawler levels, on spurs of the south paths.
    {"map.ry1",
     1,
     127,
     {
         {"to_the_first_crossing", Right, 200, [] { return objs[0].x == 252; }},
         {"down_to_the_next", Down, 100, [] { return objs[0].y >= 256; }},
         {"to_the_spur_going_up", Right, 200, [] { return objs[0].x >= 308; }},
         {"up_into_level_11", Up, 100, at_checkpoint(11)},
     }},
    {"map.ry1",
     1,
     127,
     {
         {"to_the_first_crossing", Right, 200, [] { return objs[0].x == 252; }},
         {"down_to_the_next", Down, 100, [] { return objs[0].y >= 256; }},
         {"to_the_spur_going_down", Right, 200, [] { return objs[0].x >= 356; }},
         {"down_into_level_10", Down, 100, at_checkpoint(10)},
     }},
    {"map.ry3",
     3,
     0,
     {
         {"to_the_spur_going_down", Right, 300, [] { return objs[0].x >= 276; }},
         {"down_into_level_10", Down, 100, at_checkpoint(10)},
     }},
    {"map.ry3",
     3,
     0,
     {
         {"to_the_spur_going_up", Right, 300, [] { return objs[0].x >= 308; }},
         {"up_into_level_11", Up, 100, at_checkpoint(11)},
     }},
    // Volume 2's road: the doorways of levels 10 and 11 lie beyond that of level 8, the last;
    // from the doorway of level 7 up the ladder, along the bridge, over the roof of 8's house
    // and on to 10, without going in at 8.
    {"0.ry2",
     2,
     7,
     {
         {"to_the_ladder", Right, 100, [] { return objs[0].x == 1056; }},
         {"up_the_ladder", Up, 100, [] { return objs[0].y <= 120; }},
         {"onto_the_roof", Right, 100, [] { return objs[0].y == 128 && objs[0].stat == 0; }},
         {"over_it_to_level_10", Right, 200, at_checkpoint(10)},
     }},
    {"4.ry1",
     1,
     4,
     {
         {"frog", Right, 60, [] { return is(RYSAFROG); }},
         {"through_the_tunnel", Right, 200, [] { return objs[0].x > 320; }},
         {"fish_at_the_foot_of_the_wall", Right, 200, [] { return is(RYSAFISH); }},
         {"under_the_wall", RightDown, 300, [] { return objs[0].x > 620; }},
         {"own_form", RightUp, 200, [] { return is(PLAYER); }},
         {"onto_the_shore", JumpRight, 200, [] { return objs[0].x >= 816; }},
         {"out", Right, 100, at_exit},
     }},
    {"5.ry1",
     1,
     5,
     {
         {"bird", Right, 60, [] { return is(RYSABIRD); }},
         {"over_the_valley", FlyRight, 400, [] { return is(PLAYER); }},
         {"out", Right, 100, at_exit},
     }},
    {"2.ry2",
     2,
     2,
     {
         {"fish", Right, 100, [] { return is(RYSAFISH); }},
         {"under_the_sluice", RightDown, 300, [] { return objs[0].x > 480; }},
         {"frog", RightUp, 200, [] { return is(RYSAFROG); }},
         {"own_form", Right, 300, [] { return is(PLAYER); }},
         {"out", Right, 100, at_exit},
     }},
    {"4.ry2",
     2,
     4,
     {
         {"bird", Right, 60, [] { return is(RYSABIRD); }},
         {"over_the_towers", FlyRight, 500, [] { return is(PLAYER); }},
         {"out", Right, 100, at_exit},
     }},
    {"3.ry3",
     3,
     3,
     {
         {"fish", Right, 100, [] { return is(RYSAFISH); }},
         {"through_the_dam", RightDown, 300, [] { return objs[0].x > 560; }},
         {"frog", RightUp, 200, [] { return is(RYSAFROG); }},
         {"own_form", Right, 300, [] { return is(PLAYER); }},
         {"out", Right, 100, at_exit},
     }},
    {"4.ry3",
     3,
     4,
     {
         {"frog", Right, 60, [] { return is(RYSAFROG); }},
         {"under_the_trees", Right, 400, [] { return is(RYSABIRD); }},
         {"out_of_the_roots", Right, 20, [] { return objs[0].x >= 744; }},
         {"up_beside_the_last_tree", FlyUp, 200, [] { return objs[0].y <= 80; }},
         {"over_its_crown", FlyRight, 100, [] { return objs[0].x >= 784; }},
         {"down_on_it", Right, 20, [] { return is(PLAYER); }},
         {"out", Right, 100, at_exit},
     }},
};

INSTANTIATE_TEST_SUITE_P(Boards, SampleLevels, ::testing::ValuesIn(kJourneys),
                         [](const auto& journey) {
                           std::string name = journey.param.board;
                           name += "_" + std::to_string(journey.index);
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace rysa

// The CGA map and the vine level as a player meets them: the board drawn by the refresh in CGA,
// her walking the map's path and climbing a vine, each step kept as a picture in the test's
// folder; and on the screen she stands out from the board behind her.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/grasm.h"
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

struct Step {
  const char* picture;
  s16 dx, dy;
  int ticks;
  std::function<bool()> done;
};

struct Walk {
  const char* name;
  const char* board;
  s16 level;
  s16 start_x;  // where she is set down on her start line; -1: where the board has her
  std::vector<Step> steps;
};

void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

struct CgaPictures : ::testing::TestWithParam<Walk> {
  std::unique_ptr<pc::Machine> machine;
  wintype win{};

  CgaPictures() {
    pc::MachineConfig cfg;
    cfg.drive = fs::path(TEST_BINARY_DIR) / "drive";
    machine = std::make_unique<pc::Machine>(cfg);
    test::open_play_window(win, kModeCga, "rysa1.sha");
  }
  ~CgaPictures() override { test::close_play_window(); }

  void tick(s16 dx, s16 dy) {
    dx1 = dx;
    dy1 = dy;
    fire1 = fire2 = key = 0;
    updobjs(1);
    updbotmsg();
    refresh(0);
    purgeobjs();
  }
  int pixel(int x, int y) const {
    const u8 b = machine->video().text_byte(0xB8000 + u32((y & 1) * 0x2000 + (y >> 1) * 80 + x / 4));
    return (b >> (6 - 2 * (x & 3))) & 3;
  }
  // The screen pixels of her box, clipped to the play area.
  std::vector<std::pair<int, int>> her_box() const {
    std::vector<std::pair<int, int>> px;
    const objtype& p = objs[0];
    for (int y = p.y - 2; y < p.y + p.yl + 4; ++y)
      for (int x = p.x - 2; x < p.x + p.xl + 4; ++x) {
        const int sx = gamevp->x + x - gamevp->originx, sy = gamevp->y + y - gamevp->originy;
        if (sx >= gamevp->x && sx < gamevp->x + gamevp->width && sy >= gamevp->y &&
            sy < gamevp->y + gamevp->height)
          px.push_back({sx, sy});
      }
    return px;
  }
  // Of the pixels she draws, how many differ from the board drawn behind her, and how many
  // there are. Leaves the screen as it was drawn.
  std::pair<int, int> standing_out() {
    const auto box = her_box();
    std::vector<int> shown;
    for (auto [x, y] : box) shown.push_back(pixel(x, y));
    const objtype& p = objs[0];
    for (int cx = (p.x - 2) >> 4; cx <= (p.x + p.xl + 4) >> 4; ++cx)
      for (int cy = (p.y - 2) >> 4; cy <= (p.y + p.yl + 4) >> 4; ++cy) drawcell(s16(cx), s16(cy));
    std::vector<int> behind;
    for (auto [x, y] : box) behind.push_back(pixel(x, y));
    clrvp(gamevp, 0);  // her own pixels: what she draws on a cleared view (0 is transparent)
    kindmsg[p.kind](0, MSG_DRAW, 0);
    int hers = 0, out = 0;
    for (size_t i = 0; i < box.size(); ++i) {
      if (pixel(box[i].first, box[i].second) == 0) continue;
      ++hers;
      out += shown[i] != behind[i];
    }
    drawboard();
    return {out, hers};
  }
  void picture(const std::string& name) const {
    pc::Frame frame;
    machine->video().render(frame);
    const fs::path dir = own_test_dir("cga_pictures");
    fs::create_directories(dir);
    host::write_png(dir / (name + ".png"), frame);
  }
};

TEST_P(CgaPictures, SheStandsOutFromTheBoardBehindHer) {
  const Walk& w = GetParam();
  fs::remove_all(own_test_dir("cga_pictures"));
  loadboard(w.board);
  pl.level = w.level;
  p_reenter(0);
  if (w.start_x >= 0) objs[0].x = w.start_x;
  setorigin();
  drawboard();
  for (int i = 0; i < 33; ++i) tick(0, 0);
  picture("0_start");
  int n = 0;
  for (const Step& s : w.steps) {
    SCOPED_TRACE(s.picture);
    for (int t = 0; t < s.ticks && !s.done(); ++t) tick(s.dx, s.dy);
    ASSERT_TRUE(s.done()) << "at (" << objs[0].x << ", " << objs[0].y << ")";
    picture(std::to_string(++n) + "_" + s.picture);
    const auto [out, hers] = standing_out();
    EXPECT_GT(hers, 10);
    EXPECT_GE(2 * out, hers) << out << " of her " << hers << " pixels stand out";
  }
}

const Walk kWalks[] = {
    {"map",
     "map.ry1",
     127,
     -1,
     {
         {"on_the_path", 1, 0, 100, [] { return objs[0].x >= 200; }},
         {"at_the_crossing", 1, 0, 100, [] { return objs[0].x == 252; }},
         {"going_down", 0, 1, 100, [] { return objs[0].y >= 240; }},
     }},
    {"vine_level",
     "2.ry1",
     2,
     144,  // beyond the first tree's trunk
     {
         {"at_the_vine", 1, 0, 100, [] { return objs[0].x >= 172; }},
         {"climbing", 0, -1, 60, [] { return objs[0].stat == 3 && objs[0].y <= 150; }},
     }},
};

INSTANTIATE_TEST_SUITE_P(Boards, CgaPictures, ::testing::ValuesIn(kWalks),
                         [](const auto& walk) { return std::string(walk.param.name); });

}  // namespace
}  // namespace rysa

// The creatures' pictures in the sample shape files: every frame a creature, hazard or popup
// draws is there and not blank, in every volume; a sheet of them all is kept for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/grl.h"
#include "game/shm.h"
#include "game/win.h"
#include "host/png_file.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

// One creature's use of a shape table: frames are indices into that table, and several entries may
// share a table, as guard and fat guard do with 44.
struct Frames {
  const char* what;
  int table;
  std::vector<int> frames;
};

// Both ends are included: span(28, 32) gives the five frames 28 to 32.
std::vector<int> span(int lo, int hi) {
  std::vector<int> v;
  for (int f = lo; f <= hi; ++f) v.push_back(f);
  return v;
}

const std::vector<Frames>& creature_frames() {
  static const std::vector<Frames> all = {
      {"big ant", 59, span(0, 14)},      {"ant", 10, span(0, 9)},
      {"inchworm", 22, {0, 1, 3, 4}},    {"slug", 52, span(0, 6)},
      {"fat guard", 44, span(0, 5)},     {"guard", 44, span(0, 15)},
      {"crab", 38, span(0, 3)},          {"bunny", 58, span(0, 5)},
      {"frog", 63, span(0, 5)},          {"debris", 46, span(0, 14)},
      {"flash", 14, span(28, 32)},       {"fly", 60, {0, 1, 2, 4, 5, 6}},
      {"fire bird", 11, span(0, 9)},     {"bat", 35, span(0, 6)},
      {"demon", 43, span(0, 7)},         {"fireball", 26, span(0, 3)},
      {"nest and swarm", 37, span(0, 9)}, {"cloud", 14, {10}},
      {"eyes", 62, {0, 1}},              {"jellyfish", 51, span(9, 14)},
      {"bad fish", 51, span(15, 20)},    {"bubble", 51, span(6, 8)},
      {"sea rock", 14, {34}},            {"zapper", 28, span(0, 4)},
      {"flame", 12, span(0, 11)},        {"boulder", 14, span(24, 27)},
      {"boll", 31, span(0, 5)},          {"weight", 33, span(0, 3)},
      {"knight", 36, span(0, 4)},        {"skull", 47, span(0, 7)},
      {"vine spider", 61, span(0, 3)},   {"snake", 15, span(0, 13)},
      {"crocodile", 39, span(0, 15)},    {"track runner", 50, span(0, 3)},
      {"score digits", 4, span(0, 9)},   {"demo banner", 3, span(16, 22)},
  };
  return all;
}

struct CreatureArt : ::testing::Test {
  std::unique_ptr<pc::Machine> m;

  // The machine is made before gr_init and the shm calls, and the tables are marked in shm_want
  // before shm_do runs. ASSERT_TRUE returns from the function it stands in, so this one has to be
  // void.
  void load(int volume) {
    pc::MachineConfig cfg;
    cfg.drive = fs::path(TEST_BINARY_DIR) / "drive";
    const std::string name = "rysa" + std::to_string(volume) + ".sha";
    ASSERT_TRUE(fs::exists(cfg.drive / name)) << "build the rysa_shapes target first";
    m = std::make_unique<pc::Machine>(cfg);
    x_ourmode = kModeVga;
    gr_init();
    shm_init(name.c_str());
    for (const Frames& f : creature_frames()) shm_want[f.table] = 1;
    shm_do();
  }
  ~CreatureArt() override {
    // A test that has already shut down leaves m null, which keeps shm_exit from running a second
    // time. This body runs before the members are destroyed, so the machine still exists during
    // the call.
    if (m) shm_exit();
  }
};

TEST_F(CreatureArt, EveryFrameACreatureDrawsHasAPicture) {
  for (int volume = 1; volume <= 3; ++volume) {
    SCOPED_TRACE("volume " + std::to_string(volume));
    load(volume);
    for (const Frames& f : creature_frames()) {
      SCOPED_TRACE(f.what);
      const u8* t = shm_tbladdr[f.table];
      ASSERT_NE(t, nullptr);
      // A table opens with four-byte entries: a little-endian offset, then width and height. The
      // first picture follows the last entry, so the first offset is also the size of the entries:
      // 40 means 40 / 4 = 10 frames, 0 to 9.
      const int count = (t[0] | t[1] << 8) / 4;
      for (int i : f.frames) {
        ASSERT_LT(i, count);
        const u8* d = t + 4 * i;
        const int offset = d[0] | d[1] << 8, w = d[2], h = d[3];
        EXPECT_GT(w * h, 1) << "frame " << i << " is the blank filler";
        // A picture takes one byte per pixel, w * h in all, and a single nonzero byte is enough to
        // pass.
        EXPECT_TRUE(std::any_of(t + offset, t + offset + w * h, [](u8 p) { return p != 0; }))
            << "frame " << i << " is empty";
      }
    }
    shm_exit();
    m.reset();
  }
}

// Draws every creature frame on a grey ground, a row per creature, onto as many screens as
// it takes, kept in art_test_out/ for a look.
TEST_F(CreatureArt, SheetsOfEveryCreatureFrame) {
  load(1);
  vptype all = mainvp;
  const fs::path dir = fs::path(TEST_OUT_DIR) / "art_test_out";
  fs::create_directories(dir);
  int page = 0, x = 2, y = 2, row_h = 0;
  // The number goes up after it is used, so files start at creatures0.png and page ends as the
  // count of files written.
  auto save = [&] {
    pc::Frame frame;
    m->video().render(frame);
    host::write_png(dir / ("creatures" + std::to_string(page++) + ".png"), frame);
  };
  fontcolor(&all, 8, 8);
  clearvp(&all);
  for (const Frames& f : creature_frames()) {
    for (int i : f.frames) {
      const u8* d = shm_tbladdr[f.table] + 4 * i;
      const int w = d[2], h = d[3];
      // With x at 300, a width of 16 ends at 316 and fits, while 24 would reach 324 and starts a
      // new line below the tallest frame so far.
      if (x + w > 318) {
        x = 2;
        y += row_h + 3;
        row_h = 0;
      }
      // Tested after the wrap above, since that may have moved y down.
      if (y + h > 198) {
        save();
        clearvp(&all);
        x = y = 2;
        row_h = 0;
      }
      // The shape number holds the table in its high byte and the frame in its low: table 59,
      // frame 3 is 59 * 256 + 3 = 15107.
      drawshape(&all, s16(f.table * 256 + i), s16(x), s16(y));
      x += w + 2;
      row_h = std::max(row_h, h);
    }
    x = 2;
    y += row_h + 3;
    row_h = 0;
  }
  // The loop saves a screen only when the next frame doesn't fit, so the last one is still to be
  // written.
  save();
  EXPECT_LE(page, 6);
}

}  // namespace
}  // namespace rysa

// The page views of a board and their keys, the noise maker's keys and the demo runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/sound.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_menu.h"
#include "shell/verdan_play.h"
#include "tests/game/menu_fixture.h"
#include "tests/game/sound_log.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::test {
namespace {

namespace fs = std::filesystem;
using pc::Key;

// --- pageview ---

struct Pages : Menu {
  // Three regions of 20 by 13 cells, each filled with its own tile. A page shows its region
  // from a cell corner, so screen pixels (20, 20) and (300, 180) show pixels (4, 4) and
  // (12, 4) of a tile; the play area shows the same tile pixels at (92, 92) and (100, 92) when
  // its origin is (40, 88).
  static constexpr s16 kTiles[3] = {4, 27, 31};  // back wall, water, dirt
  int colour[3][2] = {};
  std::shared_ptr<std::vector<int>> samples = std::make_shared<std::vector<int>>();

  void SetUp() override {
    Menu::SetUp();
    for (int r = 0; r < 3; ++r) {
      fill(0, 0, BOARD_XS - 1, BOARD_YS - 1, kTiles[r]);
      objs[0].x = 160;
      objs[0].y = 160;
      setorigin();
      ASSERT_EQ(gamevp->originx, 40);
      ASSERT_EQ(gamevp->originy, 88);
      drawboard();
      colour[r][0] = pixel(92, 92);
      colour[r][1] = pixel(100, 92);
    }
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b)
        ASSERT_TRUE(colour[a][0] != colour[b][0] || colour[a][1] != colour[b][1]) << a << " " << b;
    fill(0, 0, BOARD_XS - 1, BOARD_YS - 1, 0);
    for (int r = 0; r < 3; ++r) fill(20 * r, 0, 20 * r + 19, 12, kTiles[r]);
    objs[0].y = 600;  // Rysa away from the pages
  }
  static void fill(int c0, int r0, int c1, int r1, s16 tile) {
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) bd[c][r] = u16(tile);
  }
  static s16 page(s16 n, s16 region, s16 next) {
    const s16 o = addobj(CHECKPT, s16(320 * region), 0);
    objs[o].cnt = n;
    objs[o].xd = next;
    return o;
  }
  // Which region the whole screen shows, -1 for none.
  int region_shown() const {
    for (int r = 0; r < 3; ++r)
      if (pixel(20, 20) == colour[r][0] && pixel(300, 180) == colour[r][1]) return r;
    return -1;
  }
  // Samples the region shown every 50 ms from `from` to `to`.
  void sample(std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t t = from; t <= to; t += 50) at_ms(t, [this] { samples->push_back(region_shown()); });
  }
  // The regions shown, one entry per change.
  std::vector<int> shown() const {
    std::vector<int> out;
    for (int r : *samples)
      if (out.empty() || out.back() != r) out.push_back(r);
    return out;
  }
};

TEST_F(Pages, ChainFollowsEachCheckpointsNextPageUntil0) {
  page(6, 1, 0);
  page(5, 2, 6);  // the same number twice: the last one in table order counts
  page(5, 0, 6);
  const vptype kept = *gamevp;
  sample(0, 7000);
  type_at(2500, Key::Space);
  type_at(5000, Key::Space);
  rescue_at(9000, Key::Space);
  pageview(5);
  EXPECT_FALSE(rescued);
  // A fade changes the palette, not the picture: one page follows the other.
  EXPECT_EQ(shown(), (std::vector<int>{-1, 0, 1, -1})) << "region 0, then region 1, then the game window";
  EXPECT_EQ(scrnxs, 15);
  EXPECT_EQ(scrnys, 11);
  EXPECT_EQ(gamevp->originx, kept.originx);
  EXPECT_EQ(gamevp->width, kept.width);
}

TEST_F(Pages, KeysAndFireOfThePagesFirst18TicksAreDropped) {
  page(5, 0, 0);
  std::vector<int> at_2s;
  type_at(1000, Key::Space);  // the page has been up for a few ticks only
  at_ms(2200, [&] { at_2s.push_back(region_shown()); });
  hold_at(2300, Key::LeftShift, 120);  // fire after 18 ticks ends the page
  rescue_at(8000, Key::Space);
  pageview(5);
  EXPECT_FALSE(rescued);
  EXPECT_EQ(at_2s, std::vector<int>{0}) << "an early key ended the page";
}

TEST_F(Pages, FireHeldFromBeforeCountsOnlyAfterItsRelease) {
  page(5, 0, 0);
  std::vector<int> at_3s;
  hold_at(500, Key::LeftShift, 2000);  // held through the first 18 ticks and beyond
  at_ms(2800, [&] { at_3s.push_back(region_shown()); });
  hold_at(3200, Key::LeftShift, 120);
  rescue_at(8000, Key::Space);
  pageview(5);
  EXPECT_FALSE(rescued);
  EXPECT_EQ(at_3s, std::vector<int>{0}) << "a held button ended the page";
}

TEST_F(Pages, MissingPageFadesBackToTheGameWindowWithoutAKey) {
  page(5, 0, 0);
  const u16 start = *myclock;
  pageview(42);
  EXPECT_LT(s16(*myclock - start), 40) << "waited for something";
  EXPECT_EQ(region_shown(), -1);
  EXPECT_EQ(scrnxs, 15);
  EXPECT_EQ(scrnys, 11);
}

TEST_F(Pages, NoiseMakerPageEndsOnEnterOrEscapeOnly) {
  page(kPageNoise, 1, 0);
  std::vector<int> before_escape;
  std::vector<SoundCall> played;
  at_ms(1400, [] { sounds_played().clear(); });
  type_at(1500, Key::D1);
  type_at(1700, Key::Q);
  type_at(1900, Key::Space);
  at_ms(2300, [&] {
    before_escape.push_back(region_shown());
    played = sounds_played();
  });
  type_at(2500, Key::Escape);
  rescue_at(8000, Key::Enter);
  pageview(kPageNoise);
  EXPECT_FALSE(rescued);
  EXPECT_EQ(before_escape, std::vector<int>{1});
  EXPECT_EQ(played, (std::vector<SoundCall>{{1, 1}, {1, 13}})) << "the keys 1 and Q play effects 1 and 13";
}

TEST(NoiseMaker, EachKeyPlaysItsEffect) {
  struct Case {
    s16 key;
    s16 sound;
  };
  const Case cases[] = {{'1', 1},  {'0', 10}, {'=', 12}, {'Q', 13}, {'q', 13}, {']', 24},
                        {'A', 25}, {'\'', 35}, {'Z', 36}, {'/', 45}, {3, 48},   {6, 51},
                        {13, 0},   {27, 0},   {' ', 0},  {0, 0},    {200, 0}};
  for (const Case& c : cases) EXPECT_EQ(noise_sound(c.key), c.sound) << "key " << c.key;
}

// --- dodemo ---

void write_file(const fs::path& path, std::vector<u8> bytes) {
  FILE* f = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST_F(Menu, MissingDemoMacroEndsTheDemosAtOnce) {
  rescue_at(20000, Key::Space);
  dodemo();
  EXPECT_FALSE(rescued);
  EXPECT_EQ(macaborted, 1);
  EXPECT_EQ(macplay, 0);
  EXPECT_STREQ(curlevel, demoboard[0]);
}

TEST_F(Menu, SingleDemoRepeatsUntilAKeyStopsItInThatPass) {
  // Right held for five frames, then let go: a demo of six passes.
  write_file(drive / demoname[0], {0x01, 0x01, 0x05, 0x01, 0x00});
  int starts = 0, banners = 0;
  s16 last_macplay = 0;
  u16 key_clock = 0;
  for (std::uint64_t t = 0; t < 12000; t += 10) {
    at_ms(t, [&] {
      if (macplay != 0 && last_macplay == 0 && ++starts == 3) {
        key_clock = *myclock;
        machine->keyboard().host_key(Key::Space, true);
        at_ms(30, [this] { machine->keyboard().host_key(Key::Space, false); });
      }
      if (macplay != 0 && countobj(MAPDEMO) == 1) ++banners;
      last_macplay = macplay;
    });
  }
  rescue_at(15000, Key::Space);
  dodemo();
  EXPECT_FALSE(rescued);
  EXPECT_EQ(starts, 3) << "the demo should start over until the key";
  EXPECT_GT(banners, 0) << "no demo banner";
  EXPECT_EQ(macaborted, 1);
  EXPECT_LE(s16(*myclock - key_clock), 2) << "the key did not stop the demo at once";
  EXPECT_EQ(demonum, 1) << "the stopped demo counts as run";
}

}  // namespace
}  // namespace rysa::test

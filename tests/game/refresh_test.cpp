// The refresh of the play area: the board drawn into the view in each mode, scrolling in both
// page modes checked against a fresh drawing of the view, redraw marks per page, the view
// origin, the single-page column lists.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/win.h"
#include "host/png_file.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "tests/game/gfx_fixture.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::test {
namespace {

constexpr int kTileTable = 20;
constexpr int kTileShapes = 7;

// Objects draw their kind's frame 0 and note the order of drawing; nothing else.
std::vector<s16> drawn;
// The player's step of this tick; a player that moves asks for a redraw, as the real one does.
s16 player_dx = 0, player_dy = 0;
s16 sprite_handler(s16 o, s16 msg, s16) {
  if (msg == MSG_UPDATE && o == 0 && (player_dx != 0 || player_dy != 0)) {
    objs[0].x = s16(objs[0].x + player_dx);
    objs[0].y = s16(objs[0].y + player_dy);
    return 1;
  }
  if (msg != MSG_DRAW) return 0;
  drawn.push_back(o);
  drawshape(gamevp, s16(kindtable[objs[o].kind] * 256), objs[o].x, objs[o].y);
  return 0;
}

struct RefreshTest : GfxTest {
  wintype win{};
  std::vector<TestShape> tiles;
  TestShape player_sprite, apple_sprite;

  // A whole program run earlier in this process leaves the game window's panels laid out;
  // these tests have no panel shapes loaded.
  RefreshTest() { cmdvp = statvp = nullptr; }

  ~RefreshTest() override {
    initobjinfo();
    gamevp = nullptr;
  }

  // Opaque tiles, no colour 255 (VGA's transparent colour on some paths).
  static int usable_colours() { return std::min(colours(), 255); }
  // A well-mixed hash, so that no two tiles or board rows look alike in any mode.
  static int noise(int x, int y, int salt, int range) {
    u32 h = u32(x) * 0x9E3779B1u + u32(y) * 0x85EBCA77u + u32(salt) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return int(h % u32(range));
  }
  static TestShape noise_shape(int w, int h, int salt, bool holes) {
    TestShape s{w, h, {}};
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const int c = noise(i, j, salt, usable_colours());
        s.px.push_back(u8(holes && (i + j) % 3 == 0 ? 0 : std::max(c, holes ? 1 : 0)));
      }
    return s;
  }
  // A picture to look at: sky, ledges, pillars, ground with pools.
  static TestShape plain_tile(int t) {
    const int n = usable_colours();
    TestShape s{16, 16, {}};
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 16; ++i) {
        const bool edge = t != 0 && (i == 0 || j == 0 || i == 15 || j == 15);
        const bool mark = t != 0 && i == j && i > 3 && i < 12;
        s.px.push_back(u8(edge ? (t + 1) % n : mark ? (t + 2) % n : (t * 3 + 1) % n));
      }
    return s;
  }
  bool readable = false;
  u16 board_tile(int x, int y) const {
    if (!readable) return u16(noise(x, y, 99, kTileShapes));
    if (y >= 17) return x % 13 < 3 ? 4 : 1;
    if (y == 14 && x % 7 < 3) return 2;
    if (x % 11 == 0 && y >= 10) return 3;
    return y < 3 ? 5 : 0;
  }

  // The game window's play area, a board of noise tiles and a player, in one mode.
  void setup(u8 mode, bool paged, s16 ox = 0, s16 oy = 0) {
    start(mode);
    setpagemode(paged ? 1 : 0);
    defwin(&win, 0, 0, 19, 10, 4, 5, 1);
    gamevp = &win.inner;
    gamevp->originx = ox;
    gamevp->originy = oy;
    scrnxs = 15;
    scrnys = 11;

    tiles.clear();
    for (int t = 0; t < kTileShapes; ++t) tiles.push_back(readable ? plain_tile(t) : noise_shape(16, 16, t + 1, false));
    install_table(kTileTable, tiles, 4);
    for (int t = 0; t < NUM_TILES; ++t) info[t] = {s16(0x4000 | kTileTable << 8 | t % kTileShapes), 0x4006, ""};
    for (int x = 0; x < BOARD_XS; ++x)
      for (int y = 0; y < BOARD_YS; ++y) bd[x][y] = u16(board_tile(x, y) | CELL_MARKS);

    initobjinfo();
    initobjs();
    resetplayer();
    kindmsg[PLAYER] = sprite_handler;
    kindmsg[APPLE] = sprite_handler;
    player_sprite = noise_shape(16, 32, 50, true);
    apple_sprite = noise_shape(12, 12, 51, true);
    install_table(kindtable[PLAYER], {player_sprite}, 0);
    install_table(kindtable[APPLE], {apple_sprite}, 0);
    objs[0].x = s16(ox + 104);
    objs[0].y = s16(oy + 64);
    objs[0].modflg = CELL_MARKS;
    drawn.clear();
    statmodflg = 0;
    pl.hurt = 0;
    scrollxd = scrollyd = oldscrollxd = oldscrollyd = 0;
  }

  // Frees this mode's tables before the next mode is set up.
  void drop_tables() {
    for (int t : my_tables) {
      pc::dos_free(shm_tbladdr[t]);
      shm_tbladdr[t] = nullptr;
    }
    my_tables.clear();
  }

  s16 add_apple(s16 x, s16 y) {
    const s16 o = addobj(APPLE, x, y);
    objs[o].modflg = CELL_MARKS;
    return o;
  }

  // One pass of the play loop as far as the view goes: the update tick, the player's scroll
  // request, the refresh.
  void tick(s16 sx, s16 sy, bool player_follows = false) {
    player_dx = player_follows ? sx : 0;
    player_dy = player_follows ? sy : 0;
    updobjs(1);
    scrollxd = sx;
    scrollyd = sy;
    refresh(pagemode);
  }

  // The view as a fresh drawing would show it: tiles, then the objects on top.
  std::vector<int> expected_view() const {
    const vptype& vp = *gamevp;
    std::vector<int> want(size_t(vp.width * vp.height));
    for (int j = 0; j < vp.height; ++j)
      for (int i = 0; i < vp.width; ++i) {
        const int bx = vp.originx + i, by = vp.originy + j;
        want[size_t(j * vp.width + i)] = tiles[size_t(board_tile(bx >> 4, by >> 4))].at(bx & 15, by & 15);
      }
    for (s16 o = 0; o < numobjs; ++o) {
      const TestShape& s = objs[o].kind == PLAYER ? player_sprite : apple_sprite;
      for (int j = 0; j < s.h; ++j)
        for (int i = 0; i < s.w; ++i) {
          const int x = objs[o].x + i - vp.originx, y = objs[o].y + j - vp.originy;
          if (x < 0 || y < 0 || x >= vp.width || y >= vp.height || s.at(i, j) == 0) continue;
          want[size_t(y * vp.width + x)] = s.at(i, j);
        }
    }
    return want;
  }
  std::vector<int> view_on_page(int page) const {
    const vptype& vp = *gamevp;
    std::vector<int> got;
    for (int j = 0; j < vp.height; ++j)
      for (int i = 0; i < vp.width; ++i) got.push_back(pixel(vp.x + i, vp.y + j, page));
    return got;
  }
  ::testing::AssertionResult view_matches(int page) const {
    const auto want = expected_view(), got = view_on_page(page);
    int bad = 0;
    auto r = ::testing::AssertionSuccess();
    for (size_t i = 0; i < want.size(); ++i) {
      if (want[i] == got[i]) continue;
      if (bad == 0) r = ::testing::AssertionFailure() << "page " << page << ": ";
      if (bad++ < 5) r << "(" << i % size_t(gamevp->width) << "," << i / size_t(gamevp->width) << ") want " << want[i] << " got " << got[i] << "; ";
    }
    if (bad) r << bad << " view pixels differ";
    return r;
  }
  std::vector<int> pages() const { return pagemode ? std::vector<int>{0, 1} : std::vector<int>{pageshow}; }
};

const char* mode_name(u8 mode) { return mode == kModeCga ? "cga" : mode == kModeEga ? "ega" : "vga"; }

TEST_F(RefreshTest, BoardIsDrawnIntoThePlayAreaInEveryMode) {
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    SCOPED_TRACE(mode_name(mode));
    readable = true;
    setup(mode, false, 40, 140);
    objs[0].y = 240;
    add_apple(200, 260);
    add_apple(120, 212);
    paint(pageshow, 3);
    const auto before = screen(pageshow);
    drawboard();

    EXPECT_TRUE(view_matches(pageshow));
    // Nothing outside the play area is touched.
    const auto after = screen(pageshow);
    const vptype& vp = *gamevp;
    int outside_changed = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= vp.x && x < vp.x + vp.width && y >= vp.y && y < vp.y + vp.height;
        if (!inside && before[size_t(y * 320 + x)] != after[size_t(y * 320 + x)]) ++outside_changed;
      }
    EXPECT_EQ(outside_changed, 0);
    // Cells outside the range stay marked for when the view comes near; no panel is asked for.
    EXPECT_EQ(bd[2][8] & CELL_MARKS, 0);
    EXPECT_EQ(bd[0][0] & CELL_MARKS, CELL_MARKS);
    EXPECT_EQ(bd[40][30] & CELL_MARKS, CELL_MARKS);
    EXPECT_EQ(statmodflg, 0);

    pc::Frame frame;
    video.render(frame);
    host::write_png(std::filesystem::path(TEST_OUT_DIR) / (std::string("refresh_board_") + mode_name(mode) + ".png"), frame);
    drop_tables();
  }
}

struct ScrollCase {
  const char* name;
  std::vector<std::pair<s16, s16>> steps;
  bool vga_only = false;  // the map walker's 4-pixel steps (not in EGA; CGA is not tried)
};

const ScrollCase kScrolls[] = {
    {"right", {{8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}}},
    {"left", {{-8, 0}, {-8, 0}, {-8, 0}}},
    {"down", {{0, 5}, {0, 7}, {0, 16}, {0, 1}}},
    {"up", {{0, -9}, {0, -3}, {0, -16}}},
    {"diagonal", {{8, 4}, {8, 4}, {-8, -5}, {8, -2}}},
    {"stop and go", {{8, 0}, {0, 0}, {8, 0}, {0, 0}, {0, 6}, {0, 0}}},
    {"back and forth", {{8, 0}, {-8, 0}, {8, 0}, {0, 3}, {0, -3}, {-8, 5}, {8, -5}}},
    {"map walker", {{4, 0}, {4, 0}, {4, 2}, {-4, 0}, {0, -4}, {-4, 0}, {4, 0}}, true},
};

// Scrolling moves the picture and draws only what comes into view; after the objects caught
// by the new edges are redrawn, every page shows what a fresh drawing of the view shows.
TEST_F(RefreshTest, ScrolledViewMatchesAFreshDrawingInBothPageModes) {
  struct Variant {
    u8 mode;
    bool paged;
    bool player_follows;  // the player moves with the view, as when it runs
  };
  for (Variant v : {Variant{kModeCga, false, false}, Variant{kModeEga, true, false},
                    Variant{kModeVga, true, false}, Variant{kModeVga, false, false},
                    Variant{kModeEga, false, false}, Variant{kModeCga, false, true},
                    Variant{kModeVga, true, true}, Variant{kModeEga, false, true}}) {
    for (const ScrollCase& c : kScrolls) {
      if (c.vga_only && v.mode != kModeVga) continue;
      SCOPED_TRACE(testing::Message() << mode_name(v.mode) << (v.paged ? " paged, " : " single, ")
                                      << (v.player_follows ? "running, " : "") << c.name);
      setup(v.mode, v.paged, 400, 203);
      add_apple(396, 240);   // caught by the left edge
      add_apple(630, 260);   // beyond the right edge
      add_apple(500, 196);   // across the top edge
      add_apple(450, 366);   // beyond the bottom edge
      add_apple(560, 300);   // inside
      drawboard();
      if (v.paged) {
        pageflip();
        drawboard();
      }
      s16 ox = 400, oy = 203;
      for (auto [sx, sy] : c.steps) {
        tick(sx, sy, v.player_follows);
        ox = s16(ox + sx);
        oy = s16(oy + sy);
        ASSERT_EQ(gamevp->originx, ox);
        ASSERT_EQ(gamevp->originy, oy);
      }
      // Objects cut by an edge are marked on the next tick and drawn on the two pages after.
      for (int settle = 0; settle < 3; ++settle) tick(0, 0);
      for (int page : pages()) EXPECT_TRUE(view_matches(page));
      drop_tables();
    }
  }
}

// Single page: the scroll step alone leaves a finished picture: the old player erased, the
// strips moved, the player drawn at its new place and the exposed edges drawn.
TEST_F(RefreshTest, SinglePageScrollStepLeavesAFinishedPicture) {
  struct Step {
    s16 dx, dy;  // the scroll
    s16 mx, my;  // the player's move in the same tick
  };
  const Step steps[] = {
      {0, 5, 0, 0},  {0, -7, 0, 0}, {0, 16, 0, 16}, {0, 6, 8, 6},   {0, -4, -8, -20},
      {8, 0, 0, 0},  {-8, 0, -8, 0}, {8, 0, 8, 12},  {-8, 0, -8, -17}, {8, 4, 8, 4}, {-8, -3, 0, 0},
  };
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    for (const Step& st : steps) {
      SCOPED_TRACE(testing::Message() << mode_name(mode) << " scroll " << st.dx << "," << st.dy << " move " << st.mx
                                      << "," << st.my);
      setup(mode, false, 400, 203);
      drawboard();
      oldx0 = objs[0].x;
      oldy0 = objs[0].y;
      objs[0].x = s16(objs[0].x + st.mx);
      objs[0].y = s16(objs[0].y + st.my);
      verdanscroll(st.dx, st.dy);
      EXPECT_EQ(gamevp->originx, 400 + st.dx);
      EXPECT_EQ(gamevp->originy, 203 + st.dy);
      EXPECT_TRUE(view_matches(pageshow));
      drop_tables();
    }
  }
}

// In page-flipped mode the page drawn next last saw the view two ticks ago: a request of 8
// followed by none still moves that page by 8.
TEST_F(RefreshTest, PagedScrollCatchesUpThePageDrawnNext) {
  setup(kModeVga, true, 400, 200);
  drawboard();
  pageflip();
  drawboard();
  tick(8, 0);
  EXPECT_EQ(oldscrollxd, 8);
  const int second = pagedraw;
  tick(0, 0);
  EXPECT_EQ(gamevp->originx, 408);
  EXPECT_EQ(oldscrollxd, 0);
  EXPECT_TRUE(view_matches(second));
}

TEST_F(RefreshTest, ChangedCellIsDrawnOnBothPagesThenUnmarked) {
  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(mode_name(mode));
    setup(mode, true, 0, 0);
    drawboard();
    pageflip();
    drawboard();
    const s16 cx = 3, cy = 2;
    const u16 old_tile = board_tile(cx, cy), new_tile = u16((old_tile + 1) % kTileShapes);
    setboard(cx, cy, u16(new_tile | CELL_MARKS));
    int i = 0;  // a pixel where the two tiles differ
    while (i < 255 && tiles[old_tile].at(i % 16, i / 16) == tiles[new_tile].at(i % 16, i / 16)) ++i;
    auto colour_of = [&](u16 tile) { return int(tiles[tile].at(i % 16, i / 16)); };
    ASSERT_NE(colour_of(old_tile), colour_of(new_tile));
    const int sx = gamevp->x + cx * 16 + i % 16, sy = gamevp->y + cy * 16 + i / 16;

    const int first = pagedraw;
    refresh(1);
    EXPECT_EQ(pixel(sx, sy, first), colour_of(new_tile));
    EXPECT_EQ(pixel(sx, sy, 1 - first), colour_of(old_tile));
    EXPECT_EQ(bd[cx][cy] & CELL_MARKS, first == 0 ? 0x8000 : 0x4000);
    refresh(1);
    EXPECT_EQ(pixel(sx, sy, 1 - first), colour_of(new_tile));
    EXPECT_EQ(bd[cx][cy], new_tile);
    drop_tables();
  }
}

// Page-flipped: the objects are drawn from the last to the first, so that she (object 0) is
// drawn last, over whatever stands in front of her.
TEST_F(RefreshTest, PagedRefreshDrawsTheObjectsLastToFirstWithThePlayerOnTop) {
  setup(kModeVga, true, 400, 200);
  const s16 px = objs[0].x, py = objs[0].y;
  const s16 over = add_apple(s16(px + 2), s16(py + 10));
  const s16 apart = add_apple(s16(px + 60), py);
  const int page = pagedraw;
  refresh(1);
  EXPECT_EQ(drawn, (std::vector<s16>{apart, over, 0}));
  // Her pixels under the apple, on the screen.
  const int x0 = gamevp->x + px - gamevp->originx, y0 = gamevp->y + py - gamevp->originy;
  int hidden = 0;
  for (int j = 10; j < 10 + apple_sprite.h; ++j)
    for (int i = 2; i < 2 + apple_sprite.w; ++i) {
      const int colour = player_sprite.at(i, j);
      if (colour != 0) hidden += pixel(x0 + i, y0 + j, page) != colour;
    }
  EXPECT_EQ(hidden, 0) << "pixels of hers under the apple";
}

// A hit shows the panel's hurt background on one frame, then the normal panel on both pages.
TEST_F(RefreshTest, HurtFlagAsksForThePanelOnTheNextTwoFrames) {
  setup(kModeEga, true);
  statmodflg = CELL_MARKS;
  pl.hurt = 1;
  const int first = pagedraw;
  refresh(1);
  EXPECT_EQ(pl.hurt, 0);
  EXPECT_EQ(statmodflg, CELL_MARKS);
  refresh(1);  // draws the other page and keeps only that page's bit
  EXPECT_EQ(statmodflg, first == 0 ? 0x8000 : 0x4000);
  refresh(1);
  EXPECT_EQ(statmodflg, 0);
}

struct OriginCase {
  s16 px, py, ox, oy;
};

TEST_F(RefreshTest, SetOriginCentresOnThePlayerWithinTheBoard) {
  setup(kModeVga, false);
  const OriginCase cases[] = {
      {16, 16, 0, 0}, {2000, 1000, 1808, 864}, {500, 300, 376, 228}, {125, 100, 0, 28}, {-40, -40, 0, 0},
  };
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    objs[0].x = c.px;
    objs[0].y = c.py;
    oldscrollxd = 8;
    oldscrollyd = -3;
    setorigin();
    EXPECT_EQ(gamevp->originx, c.ox);
    EXPECT_EQ(gamevp->originy, c.oy);
    EXPECT_EQ(oldscrollxd, 0);
    EXPECT_EQ(oldscrollyd, 0);
  }
}

struct EdgeCase {
  s16 ox, oy;  // the origin after the move
  s16 dx, dy;
  int c0, c1, r0, r1;  // the cells that came into view, inclusive, on the board
};

TEST_F(RefreshTest, NewlyExposedEdgesAreMarked) {
  setup(kModeVga, true);
  const EdgeCase cases[] = {
      {64, 32, 8, 0, 18, 18, 2, 13},       {64, 32, 16, 0, 17, 18, 2, 13},
      {64, 32, -8, 0, 4, 4, 2, 13},        {64, 32, 0, 5, 4, 19, 11, 11},
      {64, 32, 0, -5, 4, 19, 2, 2},        {64, 32, 0, -20, 4, 19, 2, 3},
      {1808, 864, 8, 0, 127, 127, 54, 63}, {1808, 864, 0, 16, 113, 127, 63, 63},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " at " << c.ox << "," << c.oy);
    for (auto& column : bd)
      for (u16& cell : column) cell &= CELL_TILE;
    gamevp->originx = c.ox;
    gamevp->originy = c.oy;
    modverdanscroll(c.dx, c.dy, CELL_MARKS);
    for (int x = 0; x < BOARD_XS; ++x)
      for (int y = 0; y < BOARD_YS; ++y) {
        const bool want = x >= c.c0 && x <= c.c1 && y >= c.r0 && y <= c.r1;
        ASSERT_EQ(bd[x][y] & CELL_MARKS, want ? CELL_MARKS : 0) << x << "," << y;
      }
  }
}

TEST_F(RefreshTest, CellsOffTheBoardAreNotDrawn) {
  setup(kModeVga, false, 1808, 864);
  paint(pageshow, 5);
  const auto before = screen(pageshow);
  for (auto [x, y] : {std::pair{-1, 0}, {128, 0}, {0, -1}, {0, 64}, {-300, 9000}}) drawcell(s16(x), s16(y));
  EXPECT_TRUE(same(before, screen(pageshow)));
}

// Single page: each marked object is drawn once, after the cells of its column; objects left
// of the range go under its first column; a full column's list and object 255 are drawn too.
TEST_F(RefreshTest, SinglePageDrawsEveryMarkedObjectAfterItsColumn) {
  setup(kModeVga, false, 400, 200);
  for (auto& column : bd)
    for (u16& cell : column) cell &= CELL_TILE;
  objs[0].modflg = 0;
  const s16 left = add_apple(360, 250);  // 40 pixels left of the view
  std::vector<s16> crowd;
  for (int i = 0; i < 24; ++i) crowd.push_back(add_apple(s16(500 + i % 12), s16(220 + i)));
  const s16 right = add_apple(700, 250);  // right of the range
  while (numobjs < 255) objs[addobj(KILLME, 0, 0)].modflg = 0;
  const s16 last = add_apple(450, 250);
  ASSERT_EQ(last, 255);
  bd[23][15] |= CELL_MARKS;  // the first column of the range
  refresh(0);

  std::vector<s16> want = crowd;
  want.push_back(left);
  want.push_back(last);
  std::vector<s16> got = drawn;
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);  // each once, the object right of the range not at all
  EXPECT_EQ(objs[right].modflg, 0);
  EXPECT_EQ(objs[left].modflg, 0);
  // The object left of the view comes after the cells of the first column, so it is last
  // among the listed ones but the overflow of the crowded column.
  const auto at = [&](s16 o) { return std::find(drawn.begin(), drawn.end(), o) - drawn.begin(); };
  EXPECT_LT(at(last), at(left));
  EXPECT_EQ(at(left), std::ptrdiff_t(drawn.size()) - 6);  // then the crowd's overflow
  EXPECT_EQ(bd[23][15] & CELL_MARKS, 0);
}

// The volume's own boards, tiles and shapes in the game window: the menu's way into a game
// (load the board, enter at the level's checkpoint, draw the whole view), looked at as PNG
// files; flipped pages redrawn from their marks show the same view.
struct SampleBoard : ::testing::Test {
  std::filesystem::path drive;
  std::unique_ptr<pc::Machine> machine;

  SampleBoard() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "sample_board_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    drive = pattern;
    for (const char* name : {"rysa1.sha", "rysa.dma", "map.ry1", "1.ry1"})
      fs::copy_file(fs::path(TEST_BINARY_DIR) / "drive" / name, drive / name);
    pc::MachineConfig cfg;
    cfg.drive = drive;
    machine = std::make_unique<pc::Machine>(cfg);
  }
  ~SampleBoard() override {
    zapobjs();
    shm_exit();
    gamevp = nullptr;
    machine.reset();
    std::filesystem::remove_all(drive);
  }

  // The play area of the shown page as the adapter shows it.
  std::vector<u32> shown_view() const {
    pc::Frame frame;
    machine->video().render(frame);
    std::vector<u32> out;
    for (int y = gamevp->y; y < gamevp->y + gamevp->height; ++y)
      for (int x = gamevp->x; x < gamevp->x + gamevp->width; ++x) out.push_back(frame.at(x, y));
    return out;
  }
};

TEST_F(SampleBoard, BoardsOfTheVolumeAreDrawnInTheGameWindowInEveryMode) {
  struct Case {
    u8 mode;
    const char* board;
    s16 level;
  };
  for (Case c : {Case{kModeCga, "map.ry1", xstartlevel}, Case{kModeEga, "map.ry1", xstartlevel},
                 Case{kModeVga, "map.ry1", xstartlevel}, Case{kModeVga, "1.ry1", 1}}) {
    SCOPED_TRACE(testing::Message() << mode_name(c.mode) << " " << c.board);
    x_ourmode = c.mode;
    gr_init();
    shm_init(xshafile);
    for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 14}) shm_want[t] = 1;
    shm_do();
    wintype win{};
    defwin(&win, 0, 0, 19, 10, 4, 5, 1);
    gamevp = &win.inner;
    scrnxs = 15;
    scrnys = 11;
    initinfo();
    initobjinfo();
    initobjs();
    setpagemode(0);
    clearvp(&mainvp);
    drawwin(&win);

    loadboard(c.board);
    pl.level = c.level;
    p_reenter(0);
    drawboard();
    pc::Frame frame;
    machine->video().render(frame);
    host::write_png(std::filesystem::path(TEST_OUT_DIR) /
                        (std::string("refresh_") + c.board + "_" + mode_name(c.mode) + ".png"),
                    frame);
    const auto once = shown_view();
    EXPECT_GT(std::set<u32>(once.begin(), once.end()).size(), 2u);

    if (c.mode != kModeCga) {
      setpagemode(1);
      moddrawboard();
      for (s16 o = 0; o < numobjs; ++o) objs[o].modflg = CELL_MARKS;
      refresh(1);
      EXPECT_EQ(shown_view(), once);
      refresh(1);
      EXPECT_EQ(shown_view(), once);
    }
    shm_exit();
  }
}

}  // namespace
}  // namespace rysa::test

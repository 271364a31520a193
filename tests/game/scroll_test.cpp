// Block copy, scrolling, clearing, the page copy and the VGA pixel read.
#include <algorithm>

#include "game/grasm.h"
#include "tests/game/gfx_fixture.h"

namespace rysa::test {
namespace {

// Each test paints a pattern, runs one graphics call and compares the whole 320 x 200 screen, or
// one pixel read back, with a result worked out separately, so stray writes outside the viewport
// fail too.
struct ScrollTest : GfxTest {
  // Covers screen columns 32 to 191 and rows 16 to 135; its left edge and width are multiples of
  // 8, so a full-width move with such an offset loses no columns in any mode.
  vptype vp{32, 16, 160, 120, 0, 0, 0, 0};

  // The screen after an ideal move: every pixel of the source rectangle lands (dx, dy) away;
  // widths lose what is not a whole copy unit (8 pixels in CGA and EGA, 4 in VGA).
  std::vector<int> moved(const std::vector<int>& before, int x1, int y1, int x2, int y2, int dx,
                         int dy) const {
    auto clamp = [](int v, int hi) { return std::clamp(v, 0, hi); };
    // Clamping comes before the offset is taken off: the case from -16 to 200 becomes 0 to 160
    // within the viewport, then 32 to 192 on the screen.
    x1 = clamp(x1, vp.width) + vp.x, x2 = clamp(x2, vp.width) + vp.x;
    y1 = clamp(y1, vp.height) + vp.y, y2 = clamp(y2, vp.height) + vp.y;
    // Pixels that nothing lands on keep their old colour, so the strip a move vacates is expected
    // unchanged, not cleared. Reading from `before` keeps overlapping moves from smearing.
    std::vector<int> after = before;
    if (x1 >= x2 || y1 >= y2) return after;
    (dx > 0 ? x2 : x1) -= dx;
    (dy > 0 ? y2 : y1) -= dy;
    const int unit = x_ourmode == kModeVga ? 4 : 8;
    // For x 8 to 38 moved right by 8, the source shrinks to 22 columns: 16 are copied in CGA and
    // EGA, 20 in VGA. An offset as large as the rectangle leaves 0, and nothing moves.
    const int width = (x2 - x1) / unit * unit;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x1 + width; ++x)
        after[size_t((y + dy) * 320 + x + dx)] = before[size_t(y * 320 + x)];
    return after;
  }
};

TEST_F(ScrollTest, MovesTheRectangleInEveryMode) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2, dx, dy;
  } cases[] = {
      {"up 6", 0, 0, 160, 120, 0, -6},
      {"down 6", 0, 0, 160, 120, 0, 6},
      {"right 8", 0, 0, 160, 120, 8, 0},
      {"left 16", 0, 0, 160, 120, -16, 0},
      {"right and odd down", 0, 0, 160, 120, 16, 3},
      {"left and odd up", 0, 0, 160, 120, -8, -5},
      {"part of the viewport", 16, 8, 96, 64, 8, -4},
      {"rectangle past the viewport", -16, -10, 200, 130, -8, 7},
      {"width not whole units", 8, 4, 38, 40, 8, 1},
      {"offset as tall as the rectangle", 0, 0, 160, 120, 0, 120},
      {"offset as wide as the rectangle", 16, 0, 48, 120, -32, 0},
      {"empty rectangle", 40, 50, 40, 90, 8, 1},
  };
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    start(mode);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ": " << c.name);
      // Painted anew for each case, since the scroll before it has altered the screen.
      paint(0, c.dx + c.dy);
      const auto before = screen();
      scroll(&vp, s16(c.x1), s16(c.y1), s16(c.x2), s16(c.y2), s16(c.dx), s16(c.dy));
      EXPECT_TRUE(same(moved(before, c.x1, c.y1, c.x2, c.y2, c.dx, c.dy), screen()));
    }
  }
}

// The text viewer's step: up 6 and down 6 restores every row from the seventh on, and the top
// 6 rows hold copies of the seventh to twelfth.
TEST_F(ScrollTest, UpAndDownBySixRestoresTheLowerRows) {
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    SCOPED_TRACE(int(mode));
    start(mode);
    paint(0, 9);
    const auto before = screen();
    scrollvp(&vp, 0, -6);
    scrollvp(&vp, 0, 6);
    const auto after = screen();
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= vp.x && x < vp.x + vp.width && y >= vp.y && y < vp.y + vp.height;
        // Moving up puts row y + 6 in row y, and moving down puts it back but never writes the top
        // 6 rows. So screen row 16 ends up with the old row 22, while row 22 has its own pixels
        // again.
        const int from = inside && y < vp.y + 6 ? y + 6 : y;
        ASSERT_EQ(after[size_t(y * 320 + x)], before[size_t(from * 320 + x)]) << x << "," << y;
      }
  }
}

TEST_F(ScrollTest, ScrollWorksOnTheDrawingPage) {
  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(int(mode));
    start(mode);
    paint(0, 1);
    // Page 1 must be the drawing page before the scroll; page 0 stays on as the witness that
    // nothing leaked into it.
    setpagemode(1);
    paint(1, 6);
    const auto shown = screen(0), drawn = screen(1);
    scrollvp(&vp, -8, 2);
    EXPECT_TRUE(same(shown, screen(0)));
    EXPECT_TRUE(same(moved(drawn, 0, 0, vp.width, vp.height, -8, 2), screen(1)));
  }
}

TEST_F(ScrollTest, ClearFillsTheViewportWithTheModesColour) {
  struct Case {
    u8 mode;
    s16 colour;
    int want;
  } cases[] = {{kModeCga, 3, 0}, {kModeCga, 0x55, 0}, {kModeEga, 0x1C, 12}, {kModeEga, 5, 5},
               {kModeVga, 0x1A5, 0xA5}, {kModeVga, 255, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " colour " << c.colour);
    start(c.mode);
    paint(0, 1);
    auto want = screen();
    for (int y = vp.y; y < vp.y + vp.height; ++y)
      for (int x = vp.x; x < vp.x + vp.width; ++x) want[size_t(y * 320 + x)] = c.want;
    clrvp(&vp, c.colour);
    EXPECT_TRUE(same(want, screen()));
  }
}

TEST_F(ScrollTest, ClearGoesToTheDrawingPage) {
  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(int(mode));
    start(mode);
    paint(0, 2);
    setpagemode(1);
    const auto shown = screen(0);
    clrvp(&mainvp, 7);
    EXPECT_TRUE(same(shown, screen(0)));
    EXPECT_TRUE(same(std::vector<int>(320 * 200, 7), screen(1)));
  }
}

TEST_F(ScrollTest, PageCopyCopiesTheShownPageInAllPlanes) {
  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(int(mode));
    start(mode);
    paint(0, 3);
    paint(1, 8);
    // The page variables take effect through setpages(), so it has to run before the copy. The two
    // pages are painted differently, so they can't match unless something is copied.
    pageshow = 0;
    pagedraw = 1;
    setpages();
    lcopypage();
    EXPECT_TRUE(same(screen(0), screen(1)));
  }
}

TEST_F(ScrollTest, PageCopyDoesNothingInCga) {
  start(kModeCga);
  paint(0, 3);
  const auto before = screen();
  pagedraw = 1;
  setpages();
  lcopypage();
  EXPECT_TRUE(same(before, screen()));
}

TEST_F(ScrollTest, ReadPixelReadsTheDrawingPage) {
  start(kModeVga);
  paint(0, 1);
  paint(1, 200);
  struct Case {
    // The x values leave remainders 0, 1, 2 and 3 modulo 4, so each of the four VGA planes is
    // read.
    s16 page, x, y;
  } cases[] = {{0, 0, 0}, {0, 7, 3}, {0, 319, 199}, {1, 0, 0}, {1, 45, 101}, {1, 318, 199}};
  for (const Case& c : cases) {
    pagedraw = c.page;
    setpages();
    readpix_vga(c.x, c.y);
    EXPECT_EQ(pixvalue, pixel(c.x, c.y, c.page)) << c.page << ":" << c.x << "," << c.y;
    // Checking against the painted formula as well catches an error that the fixture's own pixel
    // reader might share.
    EXPECT_EQ(pixvalue, paint_colour(c.x, c.y, c.page ? 200 : 1));
  }
}

}  // namespace
}  // namespace rysa::test

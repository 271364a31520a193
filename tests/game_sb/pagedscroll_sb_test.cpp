// The build's paged scroll step: the picture in the play area moves, the origin follows and
// the cells entering the view are marked for both pages.
#include <gtest/gtest.h>

#include "game/build.h"
#include "game/win.h"
#include "shell/verdan.h"
#include "sound_sb/s.h"
#include "tests/game/gfx_fixture.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"

namespace rysa::test {
namespace {

struct SbPagedScroll : GfxTest {
  wintype win{};
  ~SbPagedScroll() override { gamevp = nullptr; }
};

TEST_F(SbPagedScroll, PictureMovesOriginFollowsAndEnteringCellsAreMarkedForBothPages) {
  EXPECT_EQ(build.pagedscroll, &pagedverdanscroll);
  start(kModeVga);
  setpagemode(1);
  defwin(&win, 0, 0, 19, 10, 4, 5, 1);
  gamevp = &win.inner;
  gamevp->originx = 320;
  gamevp->originy = 160;
  scrnxs = 15;
  scrnys = 11;
  for (auto& column : bd)
    for (u16& cell : column) cell = 1;
  paint(pagedraw, 7);
  const std::vector<int> before = screen();
  const vptype vp = *gamevp;

  pagedverdanscroll(16, 0);

  EXPECT_EQ(gamevp->originx, 336);
  EXPECT_EQ(gamevp->originy, 160);
  const std::vector<int> after = screen();
  for (int y = vp.y; y < vp.y + vp.height; y += 7)
    for (int x = vp.x; x < vp.x + vp.width - 16; x += 5)
      ASSERT_EQ(after[std::size_t(y * 320 + x)], before[std::size_t(y * 320 + x + 16)]) << x << "," << y;
  // The column entering at the right edge carries both marks; the one left of it none.
  const int right = (336 + vp.width - 1) / 16;
  for (int r = 160 / 16; r <= 160 / 16 + scrnys; ++r) {
    EXPECT_EQ(bd[right][r] & CELL_MARKS, CELL_MARKS) << r;
    EXPECT_EQ(bd[right - 2][r] & CELL_MARKS, 0) << r;
  }
}

}  // namespace
}  // namespace rysa::test

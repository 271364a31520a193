// The text screen layer: video segment, text modes with the cursor kept, row copies.
#include <gtest/gtest.h>

#include <array>

#include "launcher/screen.h"
#include "pc/api.h"
#include "pc/bda.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace rysa {
namespace {

// The BIOS keeps the cursor's start line in this word's high byte and its end line in the low
// byte.
u16 cursor_shape(pc::Machine& m) { return m.read16(pc::bda::kCursorShape); }

TEST(LauncherScreen, ColourStartUsesB800AndMonoStartUsesB000) {
  {
    // The inner scope ends this machine before the monochrome one is made, so each start is judged
    // on its own machine.
    pc::Machine m;
    screen_init();
    EXPECT_EQ(videoseg, 0xB800);
    EXPECT_EQ(monoflag, 0);
    EXPECT_EQ(screenptr.seg, 0xB800);
    EXPECT_EQ(scrwidth, 80);
    EXPECT_EQ(cursoron, 1);
  }
  pc::MachineConfig mono;
  mono.monochrome = true;
  pc::Machine m(mono);
  screen_init();
  EXPECT_EQ(videoseg, 0xB000);
  EXPECT_EQ(monoflag, 1);
  EXPECT_EQ(screenptr.seg, 0xB000);
  EXPECT_EQ(screenptr.off, 0);
}

TEST(LauncherScreen, SetscreenKeepsAHiddenCursorHiddenAndAShownOneShown) {
  pc::Machine m;
  screen_init();
  hidecursor();
  setscreen(80, 0);
  // Bit 5 of the start line hides the cursor, which is 0x2000 in the whole word. Only that bit is
  // checked, so the remaining lines may be anything.
  EXPECT_EQ(cursor_shape(m) & 0x2000, 0x2000);
  EXPECT_EQ(cursoron, 0);
  showcursor();
  setscreen(80, 0);
  EXPECT_EQ(cursor_shape(m), 0x0607);
  EXPECT_EQ(cursoron, 1);
}

TEST(LauncherScreen, SetscreenClearsOnTheBorderColourInColourMode) {
  pc::Machine m;
  screen_init();
  pc::con_textattr(0x4E);
  // Text on a red background (0x4E) gives the clear both characters and background bits to remove.
  pc::con_puts("left over");
  setscreen(80, 0);
  EXPECT_EQ(m.read8(pc::bda::kVideoMode), 3);
  EXPECT_EQ(pc::con_info().attribute & 0x70, 0);
  for (u16 cell = 0; cell < 2000; ++cell) {
    ASSERT_EQ(pc::peekb(0xB800, u16(cell * 2)), ' ') << cell;
    ASSERT_EQ(pc::peekb(0xB800, u16(cell * 2 + 1)) & 0x70, 0) << cell;
  }
  setscreen(40, 1);
  EXPECT_EQ(m.read8(pc::bda::kVideoMode), 1);
  EXPECT_EQ(scrwidth, 40);
  // Border colour 1 becomes the background, bits 4 to 6 of the attribute: 1 << 4 = 0x10.
  EXPECT_EQ(pc::peekb(0xB800, 1) & 0x70, 0x10);
}

// In monochrome the black-and-white modes are kept for 80 or 40 columns, and mode 7 stays
// mode 7 with 80 columns whatever is asked.
TEST(LauncherScreen, SetscreenInMonochromeKeepsTheKindOfMode) {
  struct Case {
    int start_mode;
    u16 columns;
    u8 mode;
    u16 width;
  };
  // A colour mode also turns black-and-white here: kColor80 asked for 40 columns gives mode 0, not
  // 1.
  const Case cases[] = {{pc::kMono, 80, 7, 80}, {pc::kMono, 40, 7, 80}, {pc::kBw80, 40, 0, 40},
                        {pc::kBw40, 80, 2, 80},  {pc::kColor80, 40, 0, 40}};
  for (const Case& c : cases) {
    pc::MachineConfig mono;
    mono.monochrome = true;
    pc::Machine m(mono);
    screen_init();
    // The mode changes after screen_init, so setscreen meets a current mode other than the one
    // found at the start.
    pc::con_textmode(c.start_mode);
    setscreen(c.columns, 0);
    EXPECT_EQ(m.read8(pc::bda::kVideoMode), c.mode) << "from mode " << c.start_mode << ", " << c.columns;
    EXPECT_EQ(scrwidth, c.width) << "from mode " << c.start_mode << ", " << c.columns;
  }
}

TEST(LauncherScreen, SetscreenSetsTheBorderColour) {
  pc::Machine m;
  screen_init();
  setscreen(80, 5);
  EXPECT_EQ(m.video().cga_select(), 5);
  setscreen(80, 0);
  EXPECT_EQ(m.video().cga_select(), 0);
}

TEST(LauncherScreen, CopyrowReachesThePageBehindFromRow25) {
  pc::Machine m;
  screen_init();
  std::array<u8, 6> cells{'a', 1, 'b', 2, 'c', 3};
  // Row 25 starts at 25 * 160 = 4000 = 0x0FA0, just past the visible rows 0 to 24. Three cells
  // take six bytes, so the last attribute lands at 0x0FA5.
  copyrow(0, 25, 3, cells.data(), true);
  EXPECT_EQ(pc::peekb(0xB800, 0x0FA0), 'a');
  EXPECT_EQ(pc::peekb(0xB800, 0x0FA5), 3);
  copyrow(79, 0, 1, cells.data(), true);  // last cell of row 0
  EXPECT_EQ(pc::peekb(0xB800, 158), 'a');
  std::array<u8, 6> back{};
  // With false the copy runs the other way, from the screen into the buffer.
  copyrow(0, 25, 3, back.data(), false);
  EXPECT_EQ(back, (std::array<u8, 6>{'a', 1, 'b', 2, 'c', 3}));
}

}  // namespace
}  // namespace rysa

// Video modes, pages, the palette and its fades.
#include <array>
#include <set>
#include <vector>
#include <tuple>

#include "pc/frame.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "tests/game/gfx_fixture.h"

namespace rysa::test {
namespace {

struct GrTest : GfxTest {
  u8 default_pal[256][3];
  GrTest() {
    default_vgapal(default_pal);
    std::copy(&default_pal[0][0], &default_pal[0][0] + 768, &vgapal[0][0]);
  }
  u8 seq(u8 index) {
    pc::outportb(0x3C4, index);
    return pc::inportb(0x3C5);
  }
  u8 gc(u8 index) {
    pc::outportb(0x3CE, index);
    return pc::inportb(0x3CF);
  }
  void type(const char* keys) {
    for (const char* c = keys; *c; ++c)
      for (auto [key, down] : pc::keys_for_char(*c)) {
        m.keyboard().host_key(key, down);
        m.idle(pc::kPitHz / 200);
      }
  }
};

TEST_F(GrTest, DefaultPaletteHasTheListedEntriesAndAFullCube) {
  struct Case {
    int index;
    u8 r, g, b;
  } cases[] = {{0, 0, 0, 0},     {1, 0, 0, 42},    {6, 42, 21, 0},    {15, 63, 63, 63},
               {16, 7, 7, 7},    {23, 57, 57, 57}, {24, 25, 10, 0},   {28, 0, 21, 0},
               {56, 0, 0, 12},   {95, 63, 63, 12}, {216, 0, 0, 63},   {255, 63, 63, 63}};
  for (const Case& c : cases) {
    EXPECT_EQ(default_pal[c.index][0], c.r) << c.index;
    EXPECT_EQ(default_pal[c.index][1], c.g) << c.index;
    EXPECT_EQ(default_pal[c.index][2], c.b) << c.index;
  }
  const std::set<int> levels6 = {0, 12, 25, 37, 50, 63}, levels7 = {0, 10, 21, 31, 42, 52, 63};
  std::set<std::tuple<int, int, int>> cube;
  for (int i = 24; i < 256; ++i) {
    const int r = default_pal[i][0], g = default_pal[i][1], b = default_pal[i][2];
    EXPECT_TRUE(levels6.count(r) && levels7.count(g) && levels6.count(b)) << i;
    EXPECT_FALSE(r == 0 && g >= 52) << i;
    cube.insert({r, g, b});
  }
  EXPECT_EQ(cube.size(), 232u);
}

TEST_F(GrTest, InitSetsUpEachMode) {
  struct Case {
    u8 mode;
    u8 bios_mode;
    s16 pixels_per_byte;
    s16 page_len;
  } cases[] = {{kModeCga, 0x04, 4, 0}, {kModeEga, 0x0D, 8, 0x2000}, {kModeVga, 0x13, 1, 0x4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    pagelen = 0;
    pageshow = pagedraw = pagemode = 1;
    LOST = nullptr;
    start(c.mode);
    EXPECT_EQ(video.mode(), c.bios_mode);
    EXPECT_EQ(pixelsperbyte, c.pixels_per_byte);
    if (c.page_len) {
      EXPECT_EQ(pagelen, c.page_len);
    }
    EXPECT_EQ(pageshow, 0);
    EXPECT_EQ(pagedraw, 0);
    EXPECT_EQ(pagemode, 0);
    EXPECT_EQ(drawofs, 0);
    EXPECT_EQ(mainvp.width, 320);
    EXPECT_EQ(mainvp.height, 200);
    EXPECT_NE(LOST, nullptr);
    EXPECT_EQ(origmode, 3);
    gr_exit();
    EXPECT_EQ(video.mode(), 3);
  }
}

// A video BIOS whose mode sets keep the memory (as mode numbers with bit 7 ask).
pc::Isr g_bios_video = nullptr;
void mode_sets_keep_memory() {
  pc::Regs& r = pc::isr_regs();
  if (r.ah() == 0x00) r.set_al(u8(r.al() | 0x80));
  g_bios_video();
}

// gr_init clears page 0 itself; page 1 keeps what it held until drawing first goes there.
TEST_F(GrTest, InitClearsPageZeroItself) {
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    SCOPED_TRACE(int(mode));
    start(mode);
    paint(0, 3);
    if (mode != kModeCga) paint(1, 4);
    const auto page1 = screen(1);
    g_bios_video = pc::getvect(0x10);
    pc::setvect(0x10, mode_sets_keep_memory);
    gr_init();
    pc::setvect(0x10, g_bios_video);
    EXPECT_TRUE(same(std::vector<int>(320 * 200, 0), screen(0)));
    if (mode != kModeCga) {
      EXPECT_TRUE(same(page1, screen(1)));
    }
  }
}

TEST_F(GrTest, CgaShowsBlueBackgroundAndTheBrightFirstPalette) {
  start(kModeCga);
  EXPECT_EQ(video.cga_select(), 0x11);
  install_table(1, {TestShape{4, 1, {0, 1, 2, 3}}}, 0);
  drawshape(&mainvp, 0x4100, 0, 0);
  pc::Frame f;
  video.render(f);
  const u32 want[4] = {0x0000AA, 0x55FF55, 0xFF5555, 0xFFFF55};  // blue, then green, red, yellow
  for (int x = 0; x < 4; ++x) EXPECT_EQ(f.at(x, 0), want[x]) << x;
}

TEST_F(GrTest, VgaIsUnchainedWithThePaletteLoaded) {
  start(kModeVga);
  EXPECT_EQ(seq(0x04), 0x06);
  EXPECT_EQ(video.crtc(0x14), 0x00);
  EXPECT_EQ(video.crtc(0x17), 0xE3);
  for (int i : {0, 9, 24, 200, 255})
    EXPECT_EQ(video.dac(i), (std::array<u8, 3>{vgapal[i][0], vgapal[i][1], vgapal[i][2]})) << i;
  // Unchained: pixel x lies in plane x mod 4, and the frame shows the DAC colour.
  install_table(1, {TestShape{4, 1, {9, 10, 11, 12}}}, 0);
  drawshape(&mainvp, 0x0100, 100, 50);
  EXPECT_EQ(video.plane_byte(2, 50 * 80 + 25), 11);
  pc::Frame f;
  video.render(f);
  for (int i = 0; i < 4; ++i) {
    const u8* rgb = vgapal[9 + i];
    EXPECT_EQ(f.at(100 + i, 50), u32(pc::dac_to_8bit(rgb[0]) << 16 | pc::dac_to_8bit(rgb[1]) << 8 |
                                      pc::dac_to_8bit(rgb[2])));
  }
}

TEST_F(GrTest, EgaShowsTheSixteenColours) {
  start(kModeEga);
  install_table(1, {TestShape{2, 1, {9, 14}}}, 0);
  drawshape(&mainvp, 0x0100, 9, 3);
  pc::Frame f;
  video.render(f);
  auto rgb = [](int irgb) {
    auto c = pc::cga_rgb(irgb);
    return u32(c[0] << 16 | c[1] << 8 | c[2]);
  };
  EXPECT_EQ(f.at(9, 3), rgb(9));
  EXPECT_EQ(f.at(10, 3), rgb(14));
}

// The mode's own palette comes back even when a program before us turned off the BIOS's
// palette loading and left its own colours: EGA shows the standard sixteen, and the text screen
// after the game gets its standard attributes again.
TEST_F(GrTest, InitTurnsPaletteLoadingBackOn) {
  video.set_mode(3);
  std::array<u8, 16> text_palette{};
  for (int i = 0; i < 16; ++i) text_palette[size_t(i)] = video.palette_register(i);
  auto scramble = [this] {
    pc::Regs r;
    r.ax = 0x1201;  // default palette loading off
    r.bx = 0x0031;
    pc::int86(0x10, r);
    for (int i = 0; i < 16; ++i) video.set_palette_register(i, u8(0x3F - i));
    for (int i = 0; i < 256; ++i) video.set_dac(i, {u8(i & 63), 5, 9});
  };
  scramble();
  start(kModeEga);
  install_table(1, {TestShape{16, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}}, 0);
  drawshape(&mainvp, 0x4100, 0, 0);
  pc::Frame f;
  video.render(f);
  for (int c = 0; c < 16; ++c) {
    const auto rgb = pc::cga_rgb(c);
    EXPECT_EQ(f.at(c, 0), u32(rgb[0] << 16 | rgb[1] << 8 | rgb[2])) << "colour " << c;
  }

  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(int(mode));
    video.set_mode(3);
    scramble();
    start(mode);
    gr_exit();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(video.palette_register(i), text_palette[size_t(i)]) << i;
  }
}

// The palette is loaded in a retrace: called between two, vga_setpal waits for the next.
TEST_F(GrTest, SetpalWaitsForTheRetrace) {
  start(kModeVga);
  waitsafe();
  while (video.in_retrace()) m.idle(100);
  const auto frames = video.frames();
  vga_setpal();
  EXPECT_EQ(video.frames(), frames + 1);
  EXPECT_EQ(video.dac(15), (std::array<u8, 3>{63, 63, 63}));
}

TEST_F(GrTest, UnknownModeIsTakenAsVga) {
  start(7);
  EXPECT_EQ(x_ourmode, kModeVga);
  EXPECT_EQ(video.mode(), 0x13);
  EXPECT_EQ(pagelen, 0x4000);
}

TEST_F(GrTest, FadesEndAtTheirLastLevels) {
  start(kModeVga);
  fadein();
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(video.dac(i)[c], vgapal[i][c] * 62 >> 6) << i << "/" << c;
  EXPECT_EQ(video.dac(15)[0], 61);
  fadeout();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(video.dac(i), (std::array<u8, 3>{0, 0, 0})) << i;
  vga_setpal();
  EXPECT_EQ(video.dac(15), (std::array<u8, 3>{63, 63, 63}));
  clrpal();
  EXPECT_EQ(video.dac(15), (std::array<u8, 3>{0, 0, 0}));
}

// Each of the 32 fade steps is uploaded in a retrace of its own; between two retraces the DAC
// shows the level of the last step: 0, 2, ..., 62 in, 63, 61, ..., 1 out.
TEST_F(GrTest, FadeStepsWaitForRetraces) {
  start(kModeVga);
  std::vector<int> levels;
  const auto note = [&] {
    // Entry 15 is (63, 63, 63): its red is (63 * L) >> 6.
    levels.push_back(video.dac(15)[0]);
  };
  for (void (*fade)() : {fadein, fadeout}) {
    levels.clear();
    waitsafe();
    while (video.in_retrace()) m.idle(100);
    const auto frames = video.frames();
    const pc::Ticks frame = video.timing().frame_num / video.timing().frame_den;
    // Sample the DAC just before every retrace to come.
    for (int k = 1; k <= 33; ++k) m.scheduler().at(m.now() + pc::Ticks(k) * frame - frame / 4, note);
    fade();
    EXPECT_EQ(video.frames() - frames, 32u);
    m.idle(2 * frame);
    // Before the first retrace: the palette shown before the fade (full, or faded in at 62).
    std::vector<int> want = {fade == fadein ? 63 : 63 * 62 >> 6};
    for (int step = 0; step < 32; ++step) {
      const int level = fade == fadein ? 2 * step : 63 - 2 * step;
      want.push_back(63 * level >> 6);
    }
    EXPECT_EQ(levels, want);
  }
}

TEST_F(GrTest, PaletteRoutinesDoNothingOutsideVga) {
  for (u8 mode : {kModeCga, kModeEga}) {
    SCOPED_TRACE(int(mode));
    start(mode);
    video.set_dac(5, {1, 2, 3});
    for (void (*fn)() : {vga_setpal, clrpal, fadein, fadeout}) {
      fn();
      EXPECT_EQ(video.dac(5), (std::array<u8, 3>{1, 2, 3}));
    }
  }
}

TEST_F(GrTest, PageFlipsShowTheDrawnPageEachAfterItsOwnRetrace) {
  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(int(mode));
    start(mode);
    paint(0, 4);
    const auto first = screen(0);
    setpagemode(1);
    EXPECT_EQ(pagemode, 1);
    EXPECT_EQ(pagedraw, 1);
    EXPECT_EQ(drawofs, pagelen);
    EXPECT_EQ(showofs, 0);
    EXPECT_TRUE(same(first, screen(1))) << "the shown page is copied to the drawing page";

    const auto frames = video.frames();
    pageflip();
    EXPECT_EQ(video.frames(), frames + 1);
    EXPECT_TRUE(video.in_retrace());
    EXPECT_EQ(video.display_start(), u16(pagelen));
    EXPECT_EQ(pageshow, 1);
    EXPECT_EQ(pagedraw, 0);
    EXPECT_EQ(showofs, pagelen);
    EXPECT_EQ(drawofs, 0);
    pageflip();  // called inside the retrace the first one ended in: waits for the next
    EXPECT_EQ(video.frames(), frames + 2);
    EXPECT_EQ(video.display_start(), 0);
    EXPECT_EQ(pageshow, 0);
    EXPECT_EQ(pagedraw, 1);

    setpagemode(0);
    EXPECT_EQ(pagemode, 0);
    EXPECT_EQ(pagedraw, pageshow);
    EXPECT_EQ(drawofs, showofs);
    pageflip();  // without page mode both numbers move together
    EXPECT_EQ(pageshow, 1);
    EXPECT_EQ(pagedraw, 1);
    EXPECT_EQ(drawofs, showofs);
  }
}

TEST_F(GrTest, CgaHasOnePage) {
  start(kModeCga);
  setpagemode(1);
  EXPECT_EQ(pagemode, 0);
  EXPECT_EQ(pagedraw, 0);
  const auto frames = video.frames();
  pageflip();
  EXPECT_EQ(video.frames(), frames);
  EXPECT_EQ(pageshow, 0);
  EXPECT_EQ(pagedraw, 0);
}

TEST_F(GrTest, WaitsafeReturnsInsideARetrace) {
  start(kModeVga);
  m.idle(pc::kPitHz / 200);
  waitsafe();
  EXPECT_TRUE(video.in_retrace());
  const auto frames = video.frames();
  waitsafe();  // already in one: returns at once
  EXPECT_EQ(video.frames(), frames);
  EXPECT_EQ(getportnum(), 0x3D4);
}

TEST_F(GrTest, ConfigTakesOnlyTheModeLettersAndEscape) {
  struct Case {
    const char* keys;
    s16 result;
    u8 mode;
  } cases[] = {{"xq1 e", 1, kModeEga}, {"C", 1, kModeCga}, {"v", 1, kModeVga},
               {"ab\x1b", 0, kModeEga}, {"E", 1, kModeEga}};
  x_ourmode = kModeEga;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    type(c.keys);
    const u8 before = x_ourmode;
    EXPECT_EQ(gr_config(), c.result);
    EXPECT_EQ(x_ourmode, c.result ? c.mode : before);
  }
}

}  // namespace
}  // namespace rysa::test

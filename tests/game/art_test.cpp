// The sample volumes' shape files as the game loads them: every table the start-up wants is
// there in every mode, the fonts are complete and no two of their characters alike, and the
// pictures fit the places drawn into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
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

constexpr int kStartupTables[] = {1, 2, 7, 3, 4, 5, 6, 8, 14};

struct Entry {
  u16 offset = 0;
  int w = 0, h = 0;
};

// A fresh machine whose drive is the built drive folder, in one video mode, with the
// volume's shape file opened and the start-up tables loaded.
struct ArtTest : ::testing::Test {
  std::unique_ptr<pc::Machine> m;

  void load(int volume, u8 mode) {
    pc::MachineConfig cfg;
    cfg.drive = fs::path(TEST_BINARY_DIR) / "drive";
    const std::string name = "rysa" + std::to_string(volume) + ".sha";
    ASSERT_TRUE(fs::exists(cfg.drive / name)) << "build the rysa_shapes target first";
    m = std::make_unique<pc::Machine>(cfg);
    x_ourmode = mode;
    gr_init();
    shm_init(name.c_str());
    for (int t : kStartupTables) shm_want[t] = 1;
    shm_do();
  }
  ~ArtTest() override {
    if (m) shm_exit();
  }

  static int count(int t) { return (shm_tbladdr[t][0] | shm_tbladdr[t][1] << 8) / 4; }
  static Entry entry(int t, int i) {
    const u8* d = shm_tbladdr[t] + 4 * i;
    return {u16(d[0] | d[1] << 8), d[2], d[3]};
  }
  // Pixel (x, y) of a shape of a linear (VGA, not planar) table.
  static u8 pixel(int t, int i, int x, int y) {
    const Entry e = entry(t, i);
    return shm_tbladdr[t][e.offset + y * e.w + x];
  }
  static std::vector<u8> pixels(int t, int i) {
    const Entry e = entry(t, i);
    const u8* p = shm_tbladdr[t] + e.offset;
    return {p, p + e.w * e.h};
  }
  int screen(int x, int y) const { return m->video().plane_byte(x & 3, u16(y * 80 + x / 4)); }
  void save_png(const std::string& name) const {
    pc::Frame f;
    m->video().render(f);
    const fs::path dir = fs::path(TEST_OUT_DIR) / "art_test_out";
    fs::create_directories(dir);
    host::write_png(dir / name, f);
  }
};

struct Mode {
  u8 mode;
  const char* name;
};
constexpr Mode kModes[] = {{kModeCga, "cga"}, {kModeEga, "ega"}, {kModeVga, "vga"}};

TEST_F(ArtTest, EveryStartupTableLoadsInEveryModeAndVolume) {
  for (int volume = 1; volume <= 3; ++volume) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(std::string("volume ") + std::to_string(volume) + " " + mode.name);
      load(volume, mode.mode);
      for (int t : kStartupTables) {
        EXPECT_NE(shm_tbladdr[t], nullptr) << "table " << t;
        EXPECT_NE(shm_tbladdr[t], LOST) << "table " << t;
      }
      shm_exit();
      m.reset();
    }
  }
}

TEST_F(ArtTest, FontsHoldEveryCharacterAtTheirPitch) {
  load(1, kModeVga);
  struct Font {
    int table, pitch, height;
  };
  for (const Font f : {Font{1, 8, 8}, Font{2, 6, 6}}) {
    SCOPED_TRACE("font " + std::to_string(f.table));
    ASSERT_EQ(count(f.table), 128);
    EXPECT_EQ(shm_flags[f.table] & 1, 1) << "fonts are drawn through the font colour map";
    for (int c = 0; c < 128; ++c) {
      const Entry e = entry(f.table, c);
      ASSERT_EQ(e.w, f.pitch) << "character " << c;
      ASSERT_EQ(e.h, f.height) << "character " << c;
    }
    // A space is all background, so printing blanks clears a row and removes the cursor.
    for (u8 v : pixels(f.table, ' ')) EXPECT_EQ(v, 3);
    for (int c = 33; c < 127; ++c) {
      const std::vector<u8> px = pixels(f.table, c);
      EXPECT_NE(std::count(px.begin(), px.end(), 1), 0) << "character " << char(c) << " has no ink";
      EXPECT_EQ(std::count(px.begin(), px.end(), 0), 0) << "character " << char(c) << " leaves holes";
    }
    // The last column stays clear, so neighbouring characters never touch (but for '_').
    for (int c = 33; c < 127; ++c) {
      if (c == '_') continue;
      for (int y = 0; y < f.height; ++y)
        EXPECT_EQ(pixel(f.table, c, f.pitch - 1, y), 3) << "character " << char(c);
    }
    // The eight cursor frames are all different, and none is a blank.
    for (int a = 1; a <= 8; ++a) {
      EXPECT_NE(pixels(f.table, a), pixels(f.table, ' ')) << "cursor frame " << a;
      for (int b = a + 1; b <= 8; ++b)
        EXPECT_NE(pixels(f.table, a), pixels(f.table, b)) << "cursor frames " << a << ", " << b;
    }
  }
}

// No character of a font reads as another: every two differ in several pixels of ink (text
// colour or shade; EGA and VGA draw both in one colour, and so does CGA without a background).
// Capitals and digits, which the help, story and pages are written in, differ in at least
// `words` pixels; two other printable characters, often told apart by a dot or a tail, in
// `others`.
TEST_F(ArtTest, EveryTwoCharactersOfAFontDifferInSeveralPixels) {
  load(1, kModeVga);
  struct Font {
    int table;
    int first, last;  // the shapes of the characters
    char first_char;  // the character of shape `first`
    int words, others;
  };
  constexpr Font kFonts[] = {
      {1, '!', '~', '!', 5, 3},
      {2, '!', '~', '!', 5, 3},
      {4, 0, 9, '0', 4, 4},  // the score's digits: a 3 by 5 cell leaves room for four
  };
  auto ink = [](int t, int i) {
    std::vector<bool> on;
    for (u8 v : pixels(t, i)) on.push_back(v == 1 || v == 2);
    return on;
  };
  auto word_char = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  for (const Font& f : kFonts) {
    for (int a = f.first; a <= f.last; ++a) {
      const std::vector<bool> ink_a = ink(f.table, a);
      const char char_a = char(f.first_char + (a - f.first));
      for (int b = a + 1; b <= f.last; ++b) {
        const std::vector<bool> ink_b = ink(f.table, b);
        ASSERT_EQ(ink_a.size(), ink_b.size());
        int differ = 0;
        for (size_t p = 0; p < ink_a.size(); ++p) differ += ink_a[p] != ink_b[p];
        const char char_b = char(f.first_char + (b - f.first));
        const int least = word_char(char_a) && word_char(char_b) ? f.words : f.others;
        EXPECT_GE(differ, least) << "font " << f.table << ": '" << char_a << "' and '" << char_b
                                 << "' differ in " << differ << " pixels";
      }
    }
  }
}

TEST_F(ArtTest, FramePiecesHaveTheSizesTheirPlacesLeave) {
  load(1, kModeVga);
  struct Piece {
    int table, index, w, h;
  };
  // Sizes follow from where drawwin puts the pieces: 8-pixel sides, a 16-pixel top frame, a
  // 12-pixel bottom frame, an 8-pixel pane divider, 16-pixel edge steps; the 8-pixel style is
  // 8 by 8 throughout. Pieces 16 to 22 of table 3 are the demo banner, 16 pixels a step.
  const Piece pieces[] = {
      {3, 0, 8, 16},   {3, 1, 8, 16},   {3, 2, 8, 16},   {3, 3, 8, 16},  {3, 4, 16, 16},
      {3, 5, 8, 12},   {3, 6, 16, 12},  {3, 7, 8, 12},   {3, 8, 16, 12}, {3, 9, 8, 16},
      {3, 10, 16, 16}, {3, 11, 8, 16},  {3, 12, 16, 16}, {3, 13, 8, 16}, {3, 14, 8, 16},
      {3, 15, 8, 16},  {3, 16, 16, 16}, {3, 19, 16, 16}, {3, 20, 16, 16}, {3, 22, 16, 16},
      {7, 1, 8, 8},    {7, 2, 8, 8},    {7, 3, 8, 8},    {7, 4, 8, 8},   {7, 5, 8, 8},
      {7, 6, 8, 8},    {7, 7, 8, 8},    {7, 8, 8, 8},    {7, 9, 8, 8}};
  EXPECT_EQ(count(3), 23);
  EXPECT_EQ(count(7), 10);
  for (const Piece& p : pieces) {
    const Entry e = entry(p.table, p.index);
    EXPECT_EQ(e.w, p.w) << "table " << p.table << " piece " << p.index;
    EXPECT_EQ(e.h, p.h) << "table " << p.table << " piece " << p.index;
  }
  // Opaque pieces are copied by the fast path, which needs planar storage.
  EXPECT_EQ(shm_flags[3] & 4, 4);
  EXPECT_EQ(shm_flags[7] & 4, 4);
}

// Every pixel of a frame is painted by some piece: the frame's colours are never colour 0 in
// VGA, so a gap between pieces shows as the black left by the window's clear.
TEST_F(ArtTest, DrawnFramesLeaveNoGaps) {
  load(1, kModeVga);
  struct Case {
    s16 x, y, w, h, panew, paneh, flags;
  };
  const Case cases[] = {
      {0, 0, 19, 10, 4, 5, 1},  // the game window with both panes and the scroll arrows
      {12, 48, 11, 4, 4, 0, 0}, // the level window with its face pane
      {13, 48, 8, 4, 0, 0, 0},  // the level window without it
      {6, 56, 11, 3, 0, 0, 2},  // the loading window, 8-pixel style
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("window at column " + std::to_string(c.x));
    vptype all = mainvp;
    clearvp(&all);
    wintype w;
    defwin(&w, c.x, c.y, c.w, c.h, c.panew, c.paneh, c.flags);
    drawwin(&w);
    auto inside = [](const vptype& v, int x, int y) {
      return v.width > 0 && x >= v.x && x < v.x + v.width && y >= v.y && y < v.y + v.height;
    };
    // In the 16-pixel style the inner area and the panes are left to their owners; the
    // 8-pixel style fills its inner area with tiles.
    const bool framed_only = (c.flags & 2) == 0;
    const vptype pane_column{w.upper.x, w.inner.y, w.upper.width, w.inner.height};
    auto content = [&](int x, int y) {
      if (!framed_only) return false;
      if (inside(w.inner, x, y)) return true;
      if (c.panew && c.paneh) return inside(w.upper, x, y) || inside(w.lower, x, y);
      return c.panew && inside(pane_column, x, y);
    };
    int gaps = 0;
    for (int y = w.whole.y; y < w.whole.y + w.whole.height; ++y)
      for (int x = w.whole.x; x < w.whole.x + w.whole.width; ++x) {
        if (content(x, y)) continue;
        if (screen(x, y) == 0 && gaps++ < 5) ADD_FAILURE() << "gap at " << x << "," << y;
      }
    EXPECT_EQ(gaps, 0);
  }
}

TEST_F(ArtTest, DigitsAndPanelIconsFitTheirPlaces) {
  load(1, kModeVga);
  // Digits: shape d is digit d, 4 pixels apart (score popups and the high-score list).
  ASSERT_EQ(count(4), 10);
  EXPECT_EQ(shm_flags[4] & 1, 1);
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(entry(4, d).w, 4) << "digit " << d;
    EXPECT_LE(entry(4, d).h, 5) << "digit " << d;
  }
  // Icons 0, 1 and 9 stand left of their labels, 9 pixels a row; the indicators 10 and 11
  // stand at x 53 of the 64-pixel panel.
  ASSERT_GE(count(6), 12);
  struct Icon {
    int index, label_x;
  };
  for (const Icon i : {Icon{0, 37}, Icon{1, 33}, Icon{9, 30}}) {
    EXPECT_LE(2 + entry(6, i.index).w, i.label_x) << "icon " << i.index;
    EXPECT_LE(entry(6, i.index).h, 9) << "icon " << i.index;
  }
  for (int i : {10, 11}) {
    EXPECT_LE(53 + entry(6, i).w, 64) << "indicator " << i;
    EXPECT_LE(entry(6, i).h, 8) << "indicator " << i;
  }
  EXPECT_NE(pixels(6, 10), pixels(6, 11)) << "sound on and off look the same";
}

TEST_F(ArtTest, ItemsAndWorldPicturesOfTable14) {
  load(1, kModeVga);
  ASSERT_GE(count(14), 45);
  struct Pic {
    int first, last, w, h;
  };
  const Pic pics[] = {
      {6, 9, 16, 8},    // the key's turning frames (a 16 x 8 object)
      {10, 16, 16, 16}, // cloud, inventory items, falling gate
      {18, 18, 16, 16}, {20, 20, 16, 16}, // bag of coins, fish token
      {24, 27, 16, 16}, // boulder
      {28, 32, 16, 32}, // flash, the size of its object
      {33, 37, 16, 16}, // stalactite, sea rock, blade, extra jump, shield
      {44, 44, 16, 16}, // lift
  };
  for (const Pic& p : pics)
    for (int i = p.first; i <= p.last; ++i) {
      EXPECT_EQ(entry(14, i).w, p.w) << "shape " << i;
      EXPECT_EQ(entry(14, i).h, p.h) << "shape " << i;
    }
  // Inventory items are drawn 14 pixels apart: their pictures keep a clear 1-pixel margin.
  for (int i : {11, 12, 13, 14, 15, 18, 20, 35, 36, 37}) {
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(pixel(14, i, 0, k), 0) << "item shape " << i;
      EXPECT_EQ(pixel(14, i, 15, k), 0) << "item shape " << i;
      EXPECT_EQ(pixel(14, i, k, 0), 0) << "item shape " << i;
    }
  }
  // Landing dust is drawn 26 pixels down a 32-pixel player: at most 6 rows tall.
  for (int i = 38; i <= 41; ++i) EXPECT_LE(entry(14, i).h, 6) << "dust " << i;
  // The health bar: segments 3 pixels apart from x 42, the end at 40 + 3 (h - 1); with the
  // full health of 8 it still ends inside the 64-pixel panel.
  EXPECT_LE(entry(14, 42).w, 3);
  EXPECT_LE(40 + 3 * 7 + entry(14, 43).w, 64);
  // The player's table has every frame her states draw (0 to 74).
  ASSERT_EQ(count(8), 75);
  for (int i = 0; i < 75; ++i) ASSERT_EQ(entry(8, i).w * 100 + entry(8, i).h, 1632) << i;
}

TEST_F(ArtTest, PaletteShapeKeepsTheStandardColours) {
  pc::MachineConfig cfg;
  cfg.drive = fs::path(TEST_BINARY_DIR) / "drive";
  m = std::make_unique<pc::Machine>(cfg);
  x_ourmode = kModeVga;
  gr_init();
  std::memset(vgapal, 0, sizeof vgapal);
  shm_init("rysa1.sha");
  shm_want[5] = 1;
  shm_do();
  EXPECT_EQ(shm_flags[5] & 5, 0) << "table 5 holds colour numbers, not raw colours";
  EXPECT_EQ(entry(5, 0).w * 100 + entry(5, 0).h, 6412);
  // The palette shape puts back the game's own colours: a sample of entries.
  struct Colour {
    int index;
    u8 r, g, b;
  };
  const Colour standard[] = {{0, 0, 0, 0},     {1, 0, 0, 42},    {6, 42, 21, 0},  {7, 42, 42, 42},
                             {8, 21, 21, 21},  {15, 63, 63, 63}, {16, 7, 7, 7},   {23, 57, 57, 57},
                             {24, 25, 10, 0},  {28, 0, 21, 0},   {56, 0, 0, 12},  {95, 63, 63, 12},
                             {216, 0, 0, 63},  {255, 63, 63, 63}};
  for (const Colour& c : standard) {
    EXPECT_EQ(vgapal[c.index][0], c.r) << "entry " << c.index;
    EXPECT_EQ(vgapal[c.index][1], c.g) << "entry " << c.index;
    EXPECT_EQ(vgapal[c.index][2], c.b) << "entry " << c.index;
  }
  // The flag frames use only colour numbers 1 to 3, which stay inside their pixel in CGA.
  for (int i = 1; i <= 3; ++i)
    for (u8 v : pixels(5, i)) EXPECT_LE(v, 3) << "flag frame " << i;
}

// Draws windows, text in both fonts, icons and items through the game's own routines in each
// mode and keeps the pictures in art_test_out/ for a look.
TEST_F(ArtTest, RendersASampleScreenInEachMode) {
  for (const Mode& mode : kModes) {
    load(1, mode.mode);
    vptype all = mainvp;
    clearvp(&all);
    wintype game;
    defwin(&game, 0, 0, 19, 10, 4, 5, 1);
    drawwin(&game);
    fontcolor(&game.upper, 7, 8);
    clearvp(&game.upper);
    fontcolor(&game.lower, 7, 8);
    clearvp(&game.lower);
    fontcolor(&game.whole, 1, -1);
    titlewin(&game, "RYSA SAMPLE");
    titlebot(&game, "INVENTORY");
    titletop(&game, "CONTROLS");
    fontcolor(&game.upper, 4, 8);
    wprint(&game.upper, 5, 2, 2, "Move Rysa");
    fontcolor(&game.upper, 5, 8);
    drawshape(&game.upper, 0x600, 2, 9);
    drawshape(&game.upper, 0x601, 2, 18);
    drawshape(&game.upper, 0x609, 2, 27);
    fontcolor(&game.upper, 7, 8);
    wprint(&game.upper, 37, 10, 2, "JUMP");
    wprint(&game.upper, 33, 19, 2, "BLADE");
    wprint(&game.upper, 30, 28, 2, "Help");
    drawshape(&game.upper, 0x60A, 53, 43);
    drawshape(&game.upper, 0x60B, 53, 75);
    fontcolor(&game.lower, -5, 8);
    wprint(&game.lower, 2, 2, 2, "HEALTH");
    for (int i = 0; i < 5; ++i) drawshape(&game.lower, 0xE2A, s16(42 + 3 * i), 2);
    drawshape(&game.lower, 0xE2B, 40 + 3 * 5, 2);
    const int items[] = {12, 13, 11, 18, 35, 36, 37, 14, 15, 20};
    for (int i = 0; i < 10; ++i)
      drawshape(&game.lower, s16(0xE00 + items[i]), s16(1 + 14 * (i / 3)), s16(26 + 14 * (i % 3)));
    vptype& play = game.inner;
    fontcolor(&play, 7, -1);
    char line[17] = {};
    for (int row = 0; row < 6; ++row) {
      for (int i = 0; i < 16; ++i) line[i] = char(32 + row * 16 + i);
      wprint(&play, 4, s16(4 + 9 * row), 1, line);
      wprint(&play, 136, s16(4 + 9 * row), 2, line);
    }
    for (int i = 0; i < 7; ++i)
      drawshape(&play, s16(0x4310 + i), s16(16 + 16 * (i % 4)), s16(64 + 20 * (i / 4)));
    for (int i = 0; i < 4; ++i) {
      drawshape(&play, s16(0xE18 + i), s16(96 + 16 * i), 64);
      drawshape(&play, s16(0xE06 + i), s16(96 + 16 * i), 84);
    }
    for (int i = 0; i < 5; ++i) drawshape(&play, s16(0xE1C + i), s16(16 + 18 * i), 104);
    fontcolor(&play, 3, -1);
    for (int d = 0; d < 10; ++d) drawshape(&play, s16(0x400 + d), s16(110 + 4 * d), 100);
    drawshape(&play, 0x501, 110, 124);
    wintype loading;
    defwin(&loading, 19, 130, 6, 1, 0, 0, 2);
    drawwin(&loading);
    fontcolor(&loading.inner, 15, -1);
    wprint(&loading.inner, 4, 4, 2, "NOW LOADING");
    save_png(std::string("sample_") + mode.name + ".png");
    shm_exit();
    m.reset();
  }
}

}  // namespace
}  // namespace rysa

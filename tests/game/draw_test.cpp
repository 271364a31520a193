// Shape drawing: colour maps, clipping, transparency and the per-mode paths.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "game/grasm.h"
#include "tests/game/gfx_fixture.h"

namespace rysa::test {
namespace {

constexpr int kPacked = 10;  // packed (CGA, EGA) or linear (VGA) table
constexpr int kPlanar = 11;  // planar table (flags bit 2)
constexpr int kFont = 12;    // raw-colour table (flags bit 0)
constexpr s16 kOpaque = 0x4000;

struct DrawTest : GfxTest {
  // The viewport the tests draw into: on 8-pixel columns, scrolled by its origin.
  vptype vp{48, 24, 128, 96, 16, 8, 0, 0};

  // The screen after drawing `s` at viewport position (dx, dy) (origin already subtracted),
  // where colour_of gives the colour a shape pixel puts on the screen, or nothing.
  std::vector<int> expect(const std::vector<int>& before, const TestShape& s, int dx, int dy,
                          const std::function<std::optional<int>(int)>& colour_of) const {
    std::vector<int> want = before;
    for (int j = 0; j < s.h; ++j)
      for (int i = 0; i < s.w; ++i) {
        if (dx + i < 0 || dx + i >= vp.width || dy + j < 0 || dy + j >= vp.height) continue;
        if (auto c = colour_of(s.at(i, j))) want[size_t((vp.y + dy + j) * 320 + vp.x + dx + i)] = *c;
      }
    return want;
  }
};

struct Placement {
  int dx, dy;
};

// Partly past each edge and corner, wholly inside, just touching the top or left edge from
// outside, and wholly outside.
const Placement kAligned[] = {{24, 20}, {-8, 30}, {120, 30}, {40, -7}, {40, 87}, {-8, -12},
                              {120, 90}, {-16, 40}, {40, -16}, {128, 40}, {40, 96}, {-24, -3}};
const Placement kUnaligned[] = {{27, 20}, {-5, 30}, {117, 30}, {41, -7}, {43, 87}, {-13, -12},
                                {125, 90}, {-15, 41}, {39, -16}, {-1, 95}};

struct Path {
  const char* name;
  int table;
  s16 code_bits;
  bool aligned;
};

TEST_F(DrawTest, ShapesAreCutAtEveryEdgeInEveryMode) {
  const Path paths[] = {
      {"opaque fast copy", kPlanar, kOpaque, true},
      {"opaque per pixel", kPacked, kOpaque, false},
      {"normal map", kPacked, 0, false},
      {"normal map aligned", kPacked, 0, true},
      {"opaque packed aligned", kPacked, kOpaque, true},
  };
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    start(mode);
    const TestShape s = pattern_shape(16, 16, colours(), 1);
    install_table(kPacked, {s}, 0);
    install_table(kPlanar, {s}, 4);
    for (const Path& path : paths) {
      const bool opaque = path.code_bits & kOpaque;
      // The whole-byte copy needs planar data; CGA has only the packed layout.
      const bool fast = opaque && path.aligned && (path.table == kPlanar || mode == kModeCga);
      for (const Placement& at : path.aligned ? std::span<const Placement>(kAligned)
                                              : std::span<const Placement>(kUnaligned)) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", " << path.name << " at "
                                        << at.dx << "," << at.dy);
        paint(0, at.dx + 3 * at.dy);
        const auto before = screen();
        drawshape(&vp, s16(path.code_bits | path.table << 8), s16(at.dx + vp.originx),
                  s16(at.dy + vp.originy));
        auto colour_of = [&](int c) -> std::optional<int> {
          if (fast) return c;
          if (!opaque && c == 0) return std::nullopt;
          if (opaque && mode == kModeVga && c == 255) return std::nullopt;
          return c;
        };
        EXPECT_TRUE(same(expect(before, s, at.dx, at.dy, colour_of), screen()));
      }
    }
    for (int t : my_tables) {
      pc::dos_free(shm_tbladdr[t]);
      shm_tbladdr[t] = nullptr;
    }
    my_tables.clear();
  }
}

// VGA's colour 255: drawn by the fast copy and the normal map, skipped by the font map and by
// an opaque shape of a linear table at an x that is not a multiple of 4.
TEST_F(DrawTest, VgaColour255FollowsThePath) {
  start(kModeVga);
  TestShape s{4, 1, {255, 0, 7, 255}};
  install_table(kPacked, {s}, 0);
  install_table(kPlanar, {s}, 4);
  install_table(kFont, {s}, 1);
  struct Case {
    const char* name;
    s16 code;
    int dx;
    int want[4];  // -1: the screen is kept
  } cases[] = {
      {"fast opaque copy", s16(kOpaque | kPlanar << 8), 8, {255, 0, 7, 255}},
      {"normal map", s16(kPacked << 8), 9, {255, -1, 7, 255}},
      {"opaque per pixel", s16(kOpaque | kPacked << 8), 9, {-1, 0, 7, -1}},
      {"font map", s16(kFont << 8), 9, {-1, -1, 7, -1}},
  };
  fntcolor(1, 2, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paint(0, 5);
    const auto before = screen();
    drawshape(&vp, c.code, s16(c.dx + vp.originx), s16(10 + vp.originy));
    for (int i = 0; i < 4; ++i) {
      const int x = vp.x + c.dx + i, y = vp.y + 10;
      const int want = c.want[i] < 0 ? before[size_t(y * 320 + x)] : c.want[i];
      EXPECT_EQ(pixel(x, y), want) << "pixel " << i;
    }
  }
}

// A narrow opaque shape of a packed or linear table at an aligned x is drawn pixel by pixel:
// its data is far shorter than the planes a whole-byte copy would read.
TEST_F(DrawTest, NarrowOpaqueShapeOfAPackedTableDrawsOnlyItsPixels) {
  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(int(mode));
    start(mode);
    TestShape column{1, 64, {}};
    for (int j = 0; j < 64; ++j) column.px.push_back(u8(1 + j % 14));
    install_table(kPacked, {column}, 0);
    paint(0, 11);
    const auto before = screen();
    drawshape(&vp, s16(kOpaque | kPacked << 8), s16(8 + vp.originx), s16(vp.originy));
    EXPECT_TRUE(same(expect(before, column, 8, 0, [](int c) { return std::optional<int>(c); }), screen()));
    pc::dos_free(shm_tbladdr[kPacked]);
    shm_tbladdr[kPacked] = nullptr;
    my_tables.clear();
  }
}

// Font pixels: 0 clear, 1 the text colour, 2 the shade, 3 the background or, for -1, clear.
TEST_F(DrawTest, FontMapColoursAndClearBackground) {
  struct Case {
    u8 mode;
    s16 colour, shade, background;
    int want[4];  // for pixel values 0 to 3; -1 keeps the screen
  } cases[] = {
      {kModeEga, 12, 5, 3, {-1, 12, 5, 3}},
      {kModeEga, 12, 5, -1, {-1, 12, 5, -1}},
      {kModeVga, 200, 100, 50, {-1, 200, 100, 50}},
      {kModeVga, 34, 42, -1, {-1, 34, 42, -1}},
      {kModeCga, 9, 9, 0, {-1, 3, 1, 0}},   // colour and shade are not used in CGA
      {kModeCga, 9, 9, -1, {-1, 2, 2, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " background " << c.background);
    start(c.mode);
    install_table(kFont, {TestShape{8, 1, {0, 1, 2, 3, 3, 2, 1, 0}}}, 1);
    fntcolor(c.colour, c.shade, c.background);
    paint(0, 2);
    const auto before = screen();
    drawshape(&vp, s16(kFont << 8), s16(8 + vp.originx), s16(4 + vp.originy));
    for (int i = 0; i < 8; ++i) {
      const int v = i < 4 ? i : 7 - i;
      const int x = vp.x + 8 + i, y = vp.y + 4;
      EXPECT_EQ(pixel(x, y), c.want[v] < 0 ? before[size_t(y * 320 + x)] : c.want[v]) << i;
    }
    pc::dos_free(shm_tbladdr[kFont]);
    shm_tbladdr[kFont] = nullptr;
    my_tables.clear();
  }
}

TEST_F(DrawTest, InitialMapsOfEachMode) {
  start(kModeEga);
  EXPECT_EQ(cmtab[kMapNormal][0], 16);
  EXPECT_EQ(cmtab[kMapNormal][9], 9);
  EXPECT_EQ(cmtab[kMapOpaque][0], 0);
  EXPECT_EQ(cmtab[kMapFont][1], 9);  // text colour 9, shade 1, background 0
  EXPECT_EQ(cmtab[kMapFont][2], 1);
  EXPECT_EQ(cmtab[kMapFont][3], 0);
  start(kModeVga);
  EXPECT_EQ(cmtab[kMapFont][0], 255);
  EXPECT_EQ(cmtab[kMapFont][1], 34);
  EXPECT_EQ(cmtab[kMapFont][2], 42);
  EXPECT_EQ(cmtab[kMapOpaque][255], 255);
  start(kModeCga);
  // Byte 1B = pixels 0,1,2,3: colours at their bit pairs, the mask clear for pixel 0.
  EXPECT_EQ(cmtab[kMapNormal][0x1B], 0x3F1B);
  EXPECT_EQ(cmtab[kMapOpaque][0x1B], 0xFF1B);
  // Default font: 1 -> 3, 2 -> 1, 3 -> 0, 0 clear.
  EXPECT_EQ(cmtab[kMapFont][0x1B], 0x3F34);
}

TEST_F(DrawTest, CgaRowOfFivePixels) {
  start(kModeCga);
  install_table(kPacked, {TestShape{5, 2, {1, 2, 3, 1, 2, 3, 3, 2, 1, 1}}}, 0);
  const u8* block = shm_tbladdr[kPacked];
  EXPECT_EQ(block[2], 2) << "two bytes a row";
  struct Case {
    s16 code;
    int dx;
    int want[8];  // -1 keeps the screen
  } cases[] = {
      // The fast copy writes whole bytes, so the three padding pixels become colour 0.
      {s16(kOpaque | kPacked << 8), 0, {1, 2, 3, 1, 2, 0, 0, 0}},
      {s16(kPacked << 8), 0, {1, 2, 3, 1, 2, -1, -1, -1}},
      {s16(kPacked << 8), 3, {-1, -1, -1, 1, 2, 3, 1, 2}},
      {s16(kOpaque | kPacked << 8), 2, {-1, -1, 1, 2, 3, 1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " at " << c.dx);
    paint(0, 1);
    const auto before = screen();
    drawshape(&vp, c.code, s16(c.dx + vp.originx), s16(vp.originy));
    for (int i = 0; i < 8; ++i) {
      const int x = vp.x + i, y = vp.y;
      EXPECT_EQ(pixel(x, y), c.want[i] < 0 ? before[size_t(y * 320 + x)] : c.want[i]) << i;
    }
  }
}

// Codes that name no drawable table draw nothing and load nothing.
TEST_F(DrawTest, CodesOutsideTheTablesDrawNothing) {
  start(kModeVga);
  const TestShape s = pattern_shape(8, 8, 256, 1);
  install_table(0, {s}, 0);
  paint(0, 3);
  const auto before = screen();
  for (s16 code : {s16(0x0000), s16(0x4000), s16(0x4001), s16(0x8A00), s16(-1), s16(0xC000)}) {
    drawshape(&mainvp, code, 8, 8);
  }
  EXPECT_TRUE(same(before, screen()));
  for (int t = 1; t < kShapeTables; ++t) EXPECT_EQ(shm_want[t], 0) << t;
}

TEST_F(DrawTest, LostTableAndIndexPastTheDirectoryDrawNothing) {
  start(kModeEga);
  install_table(kPacked, {pattern_shape(8, 8, 16, 1), pattern_shape(8, 8, 16, 2)}, 0);
  shm_tbladdr[kPlanar] = LOST;
  shm_want[kPlanar] = 1;
  install_table(kFont, {}, 1);  // no shapes
  paint(0, 3);
  const auto before = screen();
  drawshape(&mainvp, s16(kPlanar << 8), 16, 16);
  drawshape(&mainvp, s16(kPacked << 8 | 2), 16, 16);
  drawshape(&mainvp, s16(kPacked << 8 | 255), 16, 16);
  drawshape(&mainvp, s16(kFont << 8), 16, 16);
  EXPECT_TRUE(same(before, screen()));
  EXPECT_EQ(shm_tbladdr[kPlanar], LOST);
  shm_tbladdr[kPlanar] = nullptr;
  drawshape(&mainvp, s16(kPacked << 8 | 1), 16, 16);  // the last shape of the table draws
  EXPECT_FALSE(same(before, screen()));
}

// Drawing goes to the drawing page, and a routine sets its own registers whatever an earlier
// copy left in the graphics controller.
TEST_F(DrawTest, DrawsOnTheDrawingPageAfterACopy) {
  for (u8 mode : {kModeEga, kModeVga}) {
    SCOPED_TRACE(int(mode));
    start(mode);
    const TestShape s = pattern_shape(16, 16, colours(), 2);
    install_table(kPacked, {s}, 0);
    install_table(kPlanar, {s}, 4);
    paint(0, 1);
    setpagemode(1);
    ASSERT_EQ(pagedraw, 1);
    const auto shown = screen(0);
    const std::pair<s16, int> draws[] = {
        {s16(kPacked << 8), 41}, {s16(kOpaque | kPlanar << 8), 40}, {s16(kOpaque | kPacked << 8), 43}};
    vp = mainvp;
    for (auto [code, x] : draws) {
      SCOPED_TRACE(code);
      scrollvp(&mainvp, 8, 0);  // leaves write mode 1 in the graphics controller
      const auto before = screen(1);
      drawshape(&mainvp, code, s16(x), 32);
      const bool opaque = code & kOpaque;
      auto colour_of = [&](int c) -> std::optional<int> {
        if (!opaque && c == 0) return std::nullopt;
        if (opaque && mode == kModeVga && c == 255) return std::nullopt;
        return c;
      };
      EXPECT_TRUE(same(expect(before, s, x, 32, colour_of), screen(1)));
    }
    EXPECT_TRUE(same(shown, screen(0)));
    for (int t : my_tables) {
      pc::dos_free(shm_tbladdr[t]);
      shm_tbladdr[t] = nullptr;
    }
    my_tables.clear();
    vp = vptype{48, 24, 128, 96, 16, 8, 0, 0};
  }
}

// A planar row ends on a whole byte: the fast copy draws the padding pixels as colour 0.
TEST_F(DrawTest, PlanarWidthsOfPartBytesDrawTheirPaddingAsColourZero) {
  struct Case {
    u8 mode;
    int w, padded;
  } cases[] = {{kModeEga, 12, 16}, {kModeEga, 8, 8}, {kModeVga, 6, 8}, {kModeVga, 5, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " width " << c.w);
    start(c.mode);
    const TestShape s = pattern_shape(c.w, 3, colours(), 4);
    install_table(kPlanar, {s}, 4);
    TestShape padded{c.padded, 3, {}};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < c.padded; ++i) padded.px.push_back(i < c.w ? s.at(i, j) : 0);
    paint(0, 7);
    const auto before = screen();
    drawshape(&vp, s16(kOpaque | kPlanar << 8), s16(8 + vp.originx), s16(2 + vp.originy));
    EXPECT_TRUE(same(expect(before, padded, 8, 2, [](int v) { return std::optional<int>(v); }), screen()));
    pc::dos_free(shm_tbladdr[kPlanar]);
    shm_tbladdr[kPlanar] = nullptr;
    my_tables.clear();
  }
}

// Tables translated by the loader draw as the drawing routines expect, in every mode.
TEST_F(DrawTest, LoaderTranslatedTablesDrawTheirShapes) {
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    for (u16 flags : {u16(0), u16(4)}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " flags " << flags);
      start(mode);
      const TestShape s = pattern_shape(16, 12, colours(), 3);
      std::vector<u8> raw = {1, 0, 0};
      for (u8 each : {kModeCga, kModeEga, kModeVga}) {
        const u32 size = 4 + shm_shape_bytes(each, flags & 4, 16, 12);
        raw.push_back(u8(size));
        raw.push_back(u8(size >> 8));
      }
      raw.insert(raw.end(), {8, u8(flags), 0, 16, 12, 0});
      raw.insert(raw.end(), s.px.begin(), s.px.end());
      std::vector<u8> scratch(kShapeScratchBytes);
      xlate_table(kPacked, std::span<const u8>(raw), scratch.data());
      my_tables.push_back(kPacked);
      struct Draw {
        s16 code_bits;
        int dx;
      };
      // Planar tables are drawn only by the fast copy, packed ones by the per-pixel paths.
      const std::vector<Draw> draws =
          flags ? std::vector<Draw>{{kOpaque, 16}} : std::vector<Draw>{{kOpaque, 19}, {0, 21}};
      for (const Draw& d : draws) {
        paint(0, d.dx);
        const auto before = screen();
        drawshape(&vp, s16(d.code_bits | kPacked << 8), s16(d.dx + vp.originx), s16(5 + vp.originy));
        auto colour_of = [&](int c) -> std::optional<int> {
          return (!d.code_bits && c == 0) ? std::nullopt : std::optional<int>(c);
        };
        EXPECT_TRUE(same(expect(before, s, d.dx, 5, colour_of), screen())) << d.code_bits;
      }
      pc::dos_free(shm_tbladdr[kPacked]);
      shm_tbladdr[kPacked] = nullptr;
      my_tables.clear();
    }
  }
}

// A table that is not loaded is loaded by its first drawing and stays wanted; a wanted table
// the file does not hold becomes LOST and draws nothing.
TEST(DrawShapeFile, LoadsMissingTablesOnDemand) {
  const std::filesystem::path drive = std::filesystem::path(TEST_BINARY_DIR) / "drive";
  if (!std::filesystem::exists(drive / "rysa1.sha")) GTEST_SKIP() << "no shape file";
  pc::MachineConfig config;
  config.drive = drive;
  pc::Machine m(config);
  x_ourmode = kModeVga;
  gr_init();
  // The table lengths of the file's header.
  u8 header[768];
  const int fd = pc::dos_open("rysa1.sha", pc::kDosRead);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pc::dos_read(fd, header, sizeof header), int(sizeof header));
  pc::dos_close(fd);
  auto length = [&](int t) { return header[512 + 2 * t] | header[513 + 2 * t] << 8; };
  int absent = -1;
  for (int t = 1; t < kShapeTables && absent < 0; ++t)
    if (length(t) == 0) absent = t;
  ASSERT_GT(length(1), 0);
  ASSERT_GT(absent, 0);
  shm_init("rysa1.sha");

  drawshape(&mainvp, 0x0141, 100, 100);
  EXPECT_NE(shm_tbladdr[1], nullptr);
  EXPECT_NE(shm_tbladdr[1], LOST);
  EXPECT_EQ(shm_want[1], 1);

  drawshape(&mainvp, s16(absent << 8), 10, 10);
  EXPECT_EQ(shm_tbladdr[absent], LOST);
  EXPECT_EQ(shm_want[absent], 1);
  const u32 free_before = pc::dos_free_memory();
  drawshape(&mainvp, s16(absent << 8), 10, 10);  // returns at once: no scratch buffer, no load
  EXPECT_EQ(pc::dos_free_memory(), free_before);
  shm_exit();
}

TEST(PixelAddress, EachModeFindsTheByteAndPosition) {
  pc::Machine m;
  drawofs = 0x4000;
  struct Case {
    pixaddr_t (*fn)(s16, s16);
    s16 x, y;
    u16 seg, off;
    u8 pos;
  } cases[] = {
      {pixaddr_cga, 0, 0, 0xB800, 0x0000, 0}, {pixaddr_cga, 7, 1, 0xB800, 0x2001, 6},
      {pixaddr_cga, 319, 199, 0xB800, 0x2000 + 99 * 80 + 79, 6},
      {pixaddr_ega, 13, 3, 0xA000, 0x4000 + 120 + 1, 5},
      {pixaddr_vga, 13, 3, 0xA000, 0x4000 + 240 + 3, 1},
  };
  for (const Case& c : cases) {
    const pixaddr_t a = c.fn(c.x, c.y);
    EXPECT_EQ(a.seg, c.seg);
    EXPECT_EQ(a.off, c.off) << c.x << "," << c.y;
    EXPECT_EQ(a.pos, c.pos) << c.x << "," << c.y;
  }
  drawofs = 0;
}

}  // namespace
}  // namespace rysa::test

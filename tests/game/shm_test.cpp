#include "game/shm.h"

#include <gtest/gtest.h>

#include "game/grl.h"
#include "tests/game/shm_fixture.h"

namespace rysa::test {
namespace {

// Scratch buffer cost in the memory budget: its paragraphs and one of header.
constexpr u32 kScratchCost = kShapeScratchBytes + 16;

// Table 1: 2 bits a pixel with a colour table; a 5 x 1 and a 3 x 2 shape.
// Table 2: planar, 4 bits, one 8 x 1 shape of the colours 0 to 7.
std::vector<shapetools::ShapeTable> storage_tables() {
  auto mapped = table_of(1, 2, 0, {shape_of(5, 1, {1, 2, 3, 1, 2}), shape_of(3, 2, {3, 0, 1, 2, 2, 2})});
  mapped.colours[1] = {1, 9, 40};
  mapped.colours[2] = {2, 10, 41};
  mapped.colours[3] = {3, 15, 255};
  auto planar = table_of(2, 4, kFlagPlanar, {shape_of(8, 1, {0, 1, 2, 3, 4, 5, 6, 7})});
  for (int v = 0; v < 16; ++v) planar.colours[size_t(v)] = {u8(v & 3), u8(v), u8(v + 100)};
  return {mapped, planar};
}

TEST_F(ShmTest, TranslatesIntoEachModesStorage) {
  struct Case {
    u8 mode;
    Bytes table1;  // directory, then the pixel data
    Bytes table2;
  };
  const Case cases[] = {
      // CGA: 4 pixels a byte from the left; a row of 5 takes 2 bytes, the fifth pixel in bits
      // 7-6 of the second; planar storage does not apply.
      {kModeCga,
       {8, 0, 2, 1, 10, 0, 1, 2, 0x6D, 0x80, 0xC4, 0xA8},
       {4, 0, 2, 1, 0x1B, 0x1B}},
      // EGA: 2 pixels a byte, the left one in the low nibble; planar: colour bits 3, 2, 1, 0.
      {kModeEga,
       {8, 0, 5, 1, 11, 0, 3, 2, 0xA9, 0x9F, 0x0A, 0x0F, 0x09, 0xAA, 0x0A},
       {4, 0, 8, 1, 0x00, 0x0F, 0x33, 0x55}},
      // VGA: one byte a pixel; planar: the columns 3, 2, 1, 0 modulo 4.
      {kModeVga,
       {8, 0, 5, 1, 13, 0, 3, 2, 40, 41, 255, 40, 41, 255, 0, 40, 41, 41, 41},
       {4, 0, 8, 1, 103, 107, 102, 106, 101, 105, 100, 104}},
  };
  put_tables(storage_tables());
  for (const Case& c : cases) {
    begin(c.mode);
    shm_init(kFile);
    want_only({1, 2});
    ASSERT_NE(shm_tbladdr[1], nullptr);
    // The block holds the table and 16 more bytes, left zero.
    Bytes with_slack = c.table1;
    with_slack.resize(with_slack.size() + 16);
    EXPECT_EQ(block(1, with_slack.size()), with_slack) << int(c.mode);
    EXPECT_EQ(block(2, c.table2.size()), c.table2) << int(c.mode);
    EXPECT_EQ(shm_flags[1], 0);
    EXPECT_EQ(shm_flags[2], kFlagPlanar);
    shm_exit();
  }
}

TEST_F(ShmTest, ColourNumbersOfRawAndEightBitTablesAreThemselves) {
  struct Case {
    int bits;
    u16 flags;
    int identity_below;  // colortab[v] == v below this, 0 above
  };
  const Case cases[] = {{8, kFlagRawColours, 256}, {8, 0, 256}, {2, kFlagRawColours, 4}, {5, kFlagRawColours, 32}};
  Bytes all(256);
  for (int v = 0; v < 256; ++v) all[size_t(v)] = u8(v);
  for (const Case& c : cases) {
    Bytes pixels(all.begin(), all.begin() + (1 << c.bits));
    const int w = std::min(16, int(pixels.size()));
    const int h = int(pixels.size()) / w;
    put_tables({table_of(3, c.bits, c.flags, {shape_of(w, h, pixels)})});
    begin(kModeVga);
    shm_init(kFile);
    want_only({3});
    for (int v = 0; v < 256; ++v)
      ASSERT_EQ(colortab[v], v < c.identity_below ? v : 0) << c.bits << "/" << c.flags << " v " << v;
    Bytes translated = {4, 0, u8(w), u8(h)};
    translated.insert(translated.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(block(3, translated.size()), translated);
    shm_exit();
  }
}

TEST_F(ShmTest, TableOfNoShapesIsABlockWithAnEmptyDirectory) {
  put_tables({table_of(4, 8, 0, {})});
  begin(kModeEga);
  shm_init(kFile);
  const u32 before = pc::dos_free_memory();
  want_only({4});
  ASSERT_NE(shm_tbladdr[4], nullptr);
  EXPECT_NE(shm_tbladdr[4], LOST);
  EXPECT_EQ(before - pc::dos_free_memory(), 16u + 16u);  // the 16 spare bytes and a header
  EXPECT_EQ(block(4, 16), Bytes(16, 0));
  want_only({});
  EXPECT_EQ(shm_tbladdr[4], nullptr);
  EXPECT_EQ(pc::dos_free_memory(), before);
}

TEST_F(ShmTest, MissingTableBecomesLostAtItsFirstDrawAndIsFreedOfNothing) {
  put_tables({table_of(1, 8, 0, {shape_of(1, 1, {9})})});
  begin(kModeVga);
  shm_init(kFile);
  want_only({5, 6, 7});  // none is in the file
  for (int t : {5, 6, 7}) EXPECT_EQ(shm_tbladdr[t], nullptr) << t;
  for (int t : {5, 6, 7}) drawshape(&mainvp, s16(t << 8), 0, 0);
  for (int t : {5, 6, 7}) EXPECT_EQ(shm_tbladdr[t], LOST) << t;

  // Later draws return at once: no call into the machine, so no time passes.
  const pc::Ticks now = machine().now();
  drawshape(&mainvp, s16(5 << 8 | 3), 10, 10);
  EXPECT_EQ(machine().now(), now);

  // Releasing lost tables clears their entries and frees nothing.
  const u32 free_before = pc::dos_free_memory();
  want_only({1});
  for (int t : {5, 6, 7}) EXPECT_EQ(shm_tbladdr[t], nullptr) << t;
  ASSERT_NE(shm_tbladdr[1], nullptr);
  EXPECT_EQ(free_before - pc::dos_free_memory(), 48u);  // only table 1's block: 5 + 16 bytes

  // A released lost table is tried again when wanted again.
  drawshape(&mainvp, s16(5 << 8), 0, 0);
  EXPECT_EQ(shm_tbladdr[5], LOST);
  EXPECT_EQ(shm_want[5], 1);
}

// A raw-colour table loaded by its first drawing is drawn in the font colours at once; released,
// it keeps no flags of its own.
TEST_F(ShmTest, FontTableLoadedByItsFirstDrawShowsTheFontColours) {
  put_tables({table_of(1, 2, kFlagRawColours, {shape_of(4, 1, {0, 1, 2, 3})})});
  begin(kModeVga);
  shm_init(kFile);
  fntcolor(34, 42, -1);
  auto row = [this](int y) {
    Bytes px;
    for (int x = 100; x < 104; ++x) px.push_back(machine().video().plane_byte(x & 3, u16(y * 80 + x / 4)));
    return px;
  };
  drawshape(&mainvp, 0x0100, 100, 50);
  EXPECT_EQ(row(50), Bytes({0, 34, 42, 0}));
  want_only({});
  EXPECT_EQ(shm_flags[1], 0);
  drawshape(&mainvp, 0x0100, 100, 60);
  EXPECT_EQ(row(60), Bytes({0, 34, 42, 0}));
}

TEST_F(ShmTest, TableZeroLoadsWhenWantedButIsNeverDrawn) {
  put_tables({table_of(0, 8, 0, {shape_of(4, 4, Bytes(16, 200))})});
  begin(kModeVga);
  shm_init(kFile);
  want_only({0});
  ASSERT_NE(shm_tbladdr[0], nullptr);
  const u8 first = machine().video().plane_byte(0, 0);
  drawshape(&mainvp, 0x0000, 0, 0);
  drawshape(&mainvp, 0x4000, 0, 0);
  EXPECT_EQ(machine().video().plane_byte(0, 0), first);
}

// 768 palette bytes: entry i is (i / 4, 63 - i / 4, i % 64).
Bytes palette_bytes() {
  Bytes p;
  for (int i = 0; i < 256; ++i) p.insert(p.end(), {u8(i / 4), u8(63 - i / 4), u8(i % 64)});
  return p;
}

TEST_F(ShmTest, PaletteShapeLoadsThePaletteOnlyInVgaAndOnEveryLoad) {
  const Bytes pal = palette_bytes();
  put_tables({table_of(8, 8, 0, {shape_of(2, 2, {1, 2, 3, 4}), shape_of(64, 12, pal)}),
              table_of(9, 6, kFlagRawColours, {shape_of(64, 12, Bytes(768, 5))})});
  struct Case {
    u8 mode;
    bool loads;
  };
  for (const Case& c : {Case{kModeCga, false}, Case{kModeEga, false}, Case{kModeVga, true}}) {
    begin(c.mode);
    shm_init(kFile);
    for (int round = 0; round < 2; ++round) {
      for (auto& rgb : vgapal) rgb[0] = rgb[1] = rgb[2] = 7;
      machine().video().set_dac(200, {1, 1, 1});
      want_only({8, 9});
      ASSERT_NE(shm_tbladdr[8], nullptr);
      EXPECT_EQ(vgapal[200][0], c.loads ? 50 : 7) << int(c.mode) << " round " << round;
      EXPECT_EQ(vgapal[255][2], c.loads ? 63 : 7);
      EXPECT_EQ(vgapal[5][1], c.loads ? 62 : 7);  // a 64 x 12 shape of a 6-bit table is no palette
      const std::array<u8, 3> dac200 = {50, 13, 8};
      if (c.loads) EXPECT_EQ(machine().video().dac(200), dac200);
      else EXPECT_EQ(machine().video().dac(200), (std::array<u8, 3>{1, 1, 1}));
      want_only({});
    }
    shm_exit();
  }
}

TEST_F(ShmTest, DoWithoutChangeOnlyTakesAndGivesBackTheScratchBuffer) {
  put_tables({table_of(1, 8, 0, {shape_of(8, 8, Bytes(64, 3))}), table_of(2, 8, 0, {})});
  begin(kModeVga);
  shm_init(kFile);
  want_only({1, 2});
  u8* const one = shm_tbladdr[1];
  u8* const two = shm_tbladdr[2];
  leave_free(kScratchCost);
  shm_do();  // all the memory it needs is the scratch buffer's
  EXPECT_EQ(shm_tbladdr[1], one);
  EXPECT_EQ(shm_tbladdr[2], two);
  EXPECT_EQ(pc::dos_free_memory(), kScratchCost);

  ASSERT_NE(pc::dos_alloc(1), nullptr);  // now one paragraph too few
  expect_fatal([] { shm_do(); }, code_of(ShapeFailure::ScratchMemory));
}

TEST_F(ShmTest, OutOfMemoryForARawOrATranslatedTableIsFatal) {
  // Table 1: 12 + 3 + 100 raw bytes, 4 + 100 translated in VGA.
  put_tables({table_of(1, 8, 0, {shape_of(10, 10, Bytes(100, 1))})});
  const u32 raw_cost = 128 + 16;
  const u32 translated_cost = 128 + 16;
  struct Case {
    u32 left;
    int code;
  };
  for (const Case& c :
       {Case{kScratchCost + raw_cost - 16, code_of(ShapeFailure::RawMemory)},
        Case{kScratchCost + raw_cost + translated_cost - 16, code_of(ShapeFailure::TranslateMemory)}}) {
    start({});
    begin(kModeVga);
    shm_init(kFile);
    leave_free(c.left);
    expect_fatal([] { want_only({1}); }, c.code, std::to_string(c.code));
  }
  start({});
  begin(kModeVga);
  shm_init(kFile);
  leave_free(kScratchCost + raw_cost + translated_cost);
  want_only({1});
  EXPECT_NE(shm_tbladdr[1], nullptr);
}

// Damaged files: each is refused through the error exit, without reading or writing outside
// the blocks (the sanitizer build checks that).
TEST_F(ShmTest, DamagedTablesAreRefused) {
  const Bytes good = file_of({table_of(3, 4, 0, {shape_of(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}), shape_of(2, 1, {9, 9})})});
  const size_t at = get32(good, 3 * 4);   // table 3's raw data
  const size_t len_at = 512 + 3 * 2;      // its length
  const size_t shape0 = at + 12 + 64;     // its first shape
  // A 255 x 16 shape whose height becomes 17: its 4335 pixels are in the table.
  const Bytes big = file_of({table_of(3, 8, 0, {shape_of(255, 16, Bytes(4080, 1)), shape_of(255, 1, Bytes(255, 2))})});
  const size_t big_shape0 = get32(big, 3 * 4) + 12;
  const int overflow = code_of(ShapeFailure::Overflow), header = code_of(ShapeFailure::Header);
  struct Case {
    const char* why;
    std::function<void(Bytes&)> damage;
    int code;
  };
  const Case cases[] = {
      {"4335 pixels",
       [&](Bytes& f) {
         f = big;
         f[big_shape0 + 1] = 17;
       },
       overflow},
      {"bits 0", [&](Bytes& f) { f[at + 9] = 0; }, overflow},
      {"bits 9", [&](Bytes& f) { f[at + 9] = 9; }, overflow},
      {"count past the end", [&](Bytes& f) { f[at] = 3; }, overflow},
      {"rows past the end", [&](Bytes& f) { f[shape0 + 1] = 3; }, overflow},
      {"length cuts the colour table", [&](Bytes& f) { put16(f, len_at, 40); }, overflow},
      {"length cuts the header", [&](Bytes& f) { put16(f, len_at, 5); }, overflow},
      // The data must end below the size plus 16: a size 16 short makes it end right there.
      {"VGA size 16 short", [&](Bytes& f) { put16(f, at + 7, get16(f, at + 7) - 16); },
       overflow},
      {"directory beyond the size",
       [&](Bytes& f) {
         put16(f, at + 7, 0);
         f[at] = 5;
       },
       overflow},
      {"length past the file", [&](Bytes& f) { put16(f, len_at, get16(f, len_at) + 1); },
       header},
      {"offset past the file", [&](Bytes& f) { put16(f, 3 * 4, 0x4000); }, header},
      {"offset beyond 2 GB", [&](Bytes& f) { f[3 * 4 + 3] = 0x90; }, header},
      {"header cut", [&](Bytes& f) { f.resize(700); }, header},
  };
  for (const Case& c : cases) {
    start({});
    Bytes f = good;
    c.damage(f);
    put_file(f);
    begin(kModeVga);
    expect_fatal([] { shm_init(kFile); want_only({3}); }, c.code, c.why);
  }
  // A size 15 short still fits: the data ends at the block's last byte.
  start({});
  Bytes tight = good;
  put16(tight, at + 7, get16(tight, at + 7) - 15);
  put_file(tight);
  begin(kModeVga);
  EXPECT_EQ(run([] { shm_init(kFile); want_only({3}); }), 0);
  EXPECT_NE(shm_tbladdr[3], nullptr);
}

}  // namespace
}  // namespace rysa::test

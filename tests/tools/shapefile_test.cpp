/*
 * Checks the shape file library from both ends: tables built in memory go to the writer, whose
 * bytes are compared with offsets, lengths and contents worked out by hand, and source text goes
 * to the parser, whose tables or error messages are compared. Small helpers build tables and read
 * little-endian numbers back out of the bytes. The last test runs the compiler program on sources
 * in a folder and compares its output with what the library makes of the same sources, so it shows
 * that the two agree, while the byte layout itself is pinned by the writer tests.
 */
#include "tools/shapefile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace shapetools {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first. There is no bounds check, so the bytes at and at + 1 must both exist.
unsigned le16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
unsigned le32(const Bytes& b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// The size is worked out in size_t, and the pixel count agrees with w x h, so a case that wants a
// wrong count has to alter the shape afterwards.
Shape solid(int w, int h, std::uint8_t v) { return {w, h, Bytes(size_t(w) * size_t(h), v)}; }

// Takes its values unchecked, so that tests can build tables the writer must refuse. The colours
// keep their defaults, and a test that needs others sets them on the result.
ShapeTable table(int number, int bits, std::uint16_t flags, std::vector<Shape> shapes) {
  ShapeTable t;
  t.number = number;
  t.bits = bits;
  t.flags = flags;
  t.shapes = std::move(shapes);
  return t;
}

TEST(ShapeFileWriter, HeaderPointsAtTablesInNumberOrder) {
  // Table 9 is given before table 2, so the offsets below hold only if the writer orders by number
  // and not by position in the list.
  std::vector<ShapeTable> tables = {table(9, 8, 0, {solid(2, 1, 7)}), table(2, 8, 1, {})};
  Bytes file;
  std::string error;
  ASSERT_TRUE(write_shape_file(tables, file, error)) << error;
  // Table 2 (12 bytes, no shapes) comes first, then table 9 (12 + 3 + 2 bytes).
  EXPECT_EQ(le32(file, 2 * 4), 768u);
  // The header is 128 offsets of 4 bytes, then 128 lengths of 2 bytes: 512 + 256 = 768, where the
  // first table starts. Table 2 is 12 bytes long, so table 9 starts at 768 + 12 = 780 and the file
  // ends at 780 + 17 = 797.
  EXPECT_EQ(le16(file, 512 + 2 * 2), 12u);
  EXPECT_EQ(le32(file, 9 * 4), 780u);
  EXPECT_EQ(le16(file, 512 + 9 * 2), 17u);
  // A number with no table has length 0. The samples lie on both sides of the two tables and at
  // the last slot, 127.
  for (int t : {0, 1, 3, 8, 10, 63, 127}) EXPECT_EQ(le16(file, 512 + size_t(t) * 2), 0u) << t;
  ASSERT_EQ(file.size(), 797u);
  // Bytes 3, 5 and 7 begin the 16-bit translated sizes: 4 bytes for the one shape plus 1, 1 and 2
  // bytes of pixels give 5, 5 and 6. Byte 9 is the bits per pixel, and the last two bytes are the
  // pixels.
  const Bytes expected_tail = {1, 0, 0, 5, 0, 5, 0, 6, 0, 8, 0, 0, 2, 1, 0, 7, 7};
  EXPECT_EQ(Bytes(file.begin() + 780, file.end()), expected_tail);
}

TEST(ShapeFileWriter, ColourTableOnlyForMappedTablesBelowEightBits) {
  struct Case {
    int bits;
    std::uint16_t flags;
    // Four bytes for each value the bits allow: 4 bits give 16 x 4 = 64. It is 0 when flag bit 0
    // is set or the table has 8 bits.
    size_t colour_bytes;
  };
  for (const Case& c : {Case{4, 0, 64}, Case{1, 4, 8}, Case{2, 0, 16}, Case{4, 1, 0}, Case{8, 0, 0},
                        Case{8, 1, 0}}) {
    ShapeTable t = table(1, c.bits, c.flags, {});
    // Set in every case, so the cases that expect no colour table also show that colours held in
    // memory are left out of the bytes.
    t.colours[1] = {3, 9, 40};
    const Bytes raw = encode_table(t);
    ASSERT_EQ(raw.size(), 12 + c.colour_bytes) << c.bits << "/" << c.flags;
    EXPECT_EQ(raw[9], c.bits);
    EXPECT_EQ(le16(raw, 10), c.flags);
    if (c.colour_bytes) {
      // Entry V starts at 12 + 4 x V, so colour 1 is at bytes 16 to 19: CGA, EGA, VGA and a zero.
      EXPECT_EQ(Bytes(raw.begin() + 16, raw.begin() + 20), (Bytes{3, 9, 40, 0}));
    }
  }
}

TEST(ShapeFileWriter, TranslatedSizesFollowEachModesStorage) {
  struct Case {
    int w, h;
    std::uint16_t flags;
    unsigned cga, ega, vga;  // pixel data only
  };
  const Case cases[] = {
      {5, 1, 0, 2, 3, 5},        // CGA: 4 pixels a byte, a row of 5 takes 2
      {16, 16, 0, 64, 128, 256},
      {3, 2, 0, 2, 4, 6},        // EGA packed rows padded to whole bytes
      {16, 16, 4, 64, 128, 256}, // planar: four planes of w/8 (EGA) or w/4 (VGA) a row
      {8, 3, 4, 6, 12, 24},
      {64, 12, 0, 192, 384, 768},
  };
  for (const Case& c : cases) {
    // Two shapes of one size show that the extra 4 bytes are counted per shape. For 5 x 1 the EGA
    // size is 2 x (4 + 3) = 14, as 5 pixels of 4 bits fill 20 bits, rounded up to 3 bytes.
    const ShapeTable t = table(1, 4, c.flags, {solid(c.w, c.h, 1), solid(c.w, c.h, 2)});
    const TranslatedSizes s = translated_sizes(t);
    EXPECT_EQ(s.cga, 8 + 2 * c.cga) << c.w << "x" << c.h;
    EXPECT_EQ(s.ega, 8 + 2 * c.ega) << c.w << "x" << c.h;
    EXPECT_EQ(s.vga, 8 + 2 * c.vga) << c.w << "x" << c.h;
  }
  // No shapes means size 0: the 8 above belongs to the shapes and not to the table.
  EXPECT_EQ(translated_sizes(table(1, 8, 0, {})).vga, 0u);
}

TEST(ShapeFileWriter, RefusesTablesTheFileCannotHold) {
  struct Case {
    const char* why;
    ShapeTable t;
    const char* message;
  };
  // Claims 4 x 4 but holds 15 pixels.
  Shape bad_count = solid(4, 4, 0);
  bad_count.pixels.pop_back();
  // Each shape is within the 4096 pixel limit, so it is their sum, 64 x 1027 = 65728, that passes
  // the 65535 a 16-bit length can hold.
  std::vector<Shape> many(64, solid(32, 32, 1));  // 64 x 1027 raw bytes
  // Each table breaks one rule, mostly by the smallest step: 241 x 17 is 4097 pixels, and colour 4
  // needs a third bit. Number 64 is refused although the header has 128 slots.
  const Case cases[] = {
      {"number 64", table(64, 8, 0, {}), "number outside"},
      {"number -1", table(-1, 8, 0, {}), "number outside"},
      {"bits 0", table(1, 0, 0, {}), "bits per pixel"},
      {"bits 9", table(1, 9, 0, {}), "bits per pixel"},
      {"flags bit 1", table(1, 8, 2, {}), "flags"},
      {"colour too big", table(1, 2, 0, {solid(2, 2, 4)}), "needs more than 2 bits"},
      {"4097 pixels", table(1, 8, 0, {solid(241, 17, 0)}), "more than 4096 pixels"},
      {"pixel count", table(1, 8, 0, {bad_count}), "pixel count"},
      {"planar width", table(1, 4, 4, {solid(12, 2, 0)}), "multiple of 8"},
      {"too long", table(1, 8, 0, many), "longer than 65535"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(check_table(c.t).find(c.message), std::string::npos) << c.why << ": " << check_table(c.t);
    Bytes file;
    std::string error;
    std::vector<ShapeTable> one = {c.t};
    // The writer must refuse whatever check_table refuses, so a caller that skips the check still
    // gets no file.
    EXPECT_FALSE(write_shape_file(one, file, error)) << c.why;
  }
  // Each table is valid alone and their bits differ, so the clash is found by number and not by
  // comparing contents.
  std::vector<ShapeTable> twice = {table(5, 8, 0, {}), table(5, 4, 0, {})};
  Bytes file;
  std::string error;
  EXPECT_FALSE(write_shape_file(twice, file, error));
  EXPECT_NE(error.find("table 5: given twice"), std::string::npos) << error;
}

TEST(ShapeSource, ReadsSettingsColoursLegendAndShapes) {
  // Also covers what the parser must skip: comments after a setting, an empty line between two
  // pixel rows, and spaces around a row.
  const char* text =
      "# a test table\n"
      "table 3                 # table number\n"
      "bits 6\n"
      "flags 0\n"
      "color 1 3 9 40\n"
      "color 63 2 15 255\n"
      "legend X 12\n"
      "legend 9 1   # overrides a digit\n"
      "shape 4 2\n"
      ".09X\n"
      "\n"
      "  azAZ  \n"
      "shape 1 1\n"
      "Y\n";
  ShapeTable t;
  std::string error;
  // 'Y' is 60 by default, within 6 bits.
  ASSERT_TRUE(parse_table_source(text, "t.txt", t, error)) << error;
  EXPECT_EQ(t.number, 3);
  EXPECT_EQ(t.bits, 6);
  EXPECT_EQ(t.flags, 0);
  EXPECT_EQ(t.colours[1].cga, 3);
  EXPECT_EQ(t.colours[1].ega, 9);
  EXPECT_EQ(t.colours[1].vga, 40);
  EXPECT_EQ(t.colours[63].vga, 255);
  EXPECT_EQ(t.colours[2].vga, 0);
  ASSERT_EQ(t.shapes.size(), 2u);
  EXPECT_EQ(t.shapes[0].w, 4);
  EXPECT_EQ(t.shapes[0].h, 2);
  // '.' and '0' are both 0, 'a' to 'z' run from 10 to 35 and 'A' to 'Z' from 36 to 61. The legend
  // lines turn '9' into 1 and give 'X' 12.
  EXPECT_EQ(t.shapes[0].pixels, (Bytes{0, 0, 1, 12, 10, 35, 36, 61}));
  EXPECT_EQ(t.shapes[1].pixels, (Bytes{60}));
}

// Shapes placed by index in any order; gaps hold 1 x 1 blanks, and a shape without "at"
// follows the one before it.
TEST(ShapeSource, ShapesPlacedAtAnIndex) {
  // The second shape follows index 3 and lands at 4; the third goes back to 1. Indexes 0 and 2 are
  // the gaps.
  const char* text =
      "table 2\nbits 4\n"
      "shape 2 1 at 3\n12\n"
      "shape 1 1\n5\n"
      "shape 1 1 at 1\n7\n";
  ShapeTable t;
  std::string error;
  ASSERT_TRUE(parse_table_source(text, "t.txt", t, error)) << error;
  ASSERT_EQ(t.shapes.size(), 5u);
  EXPECT_EQ(t.shapes[0].pixels, (Bytes{0}));
  EXPECT_EQ(t.shapes[1].pixels, (Bytes{7}));
  EXPECT_EQ(t.shapes[2].pixels, (Bytes{0}));
  EXPECT_EQ(t.shapes[3].pixels, (Bytes{1, 2}));
  EXPECT_EQ(t.shapes[4].pixels, (Bytes{5}));

  // The clash comes from a shape without "at": it follows index 1 and so claims 2, already taken.
  // The error names its line, 7.
  const char* twice = "table 2\nbits 4\nshape 1 1 at 2\n1\nshape 1 1 at 1\n1\nshape 1 1\n1\n";
  EXPECT_FALSE(parse_table_source(twice, "t.txt", t, error));
  EXPECT_NE(error.find("t.txt:7: shape 2 is given twice"), std::string::npos) << error;
  EXPECT_FALSE(parse_table_source("table 2\nbits 4\nshape 1 1 at 255\n1\n", "t.txt", t, error));
  EXPECT_FALSE(parse_table_source("table 2\nbits 4\nshape 1 1 by 2\n1\n", "t.txt", t, error));
}

TEST(ShapeSource, PaletteBecomesA64By12Shape) {
  std::string text = "table 7\nbits 8\nflags 1\nshape 1 1\n5\npalette\n";
  // Red, green and blue stay within 0 to 63. The comment and empty line after entry 10 must not
  // count as entries, or the later values would shift.
  for (int i = 0; i < 256; ++i)
    text += std::to_string(i % 64) + " " + std::to_string(63 - i % 64) + " " + std::to_string(i / 8) +
            (i == 10 ? "   # a comment\n\n" : "\n");
  ShapeTable t;
  std::string error;
  ASSERT_TRUE(parse_table_source(text, "p.txt", t, error)) << error;
  ASSERT_EQ(t.shapes.size(), 2u);
  const Shape& p = t.shapes[1];
  EXPECT_EQ(p.w, 64);
  EXPECT_EQ(p.h, 12);
  ASSERT_EQ(p.pixels.size(), 768u);
  EXPECT_EQ(p.pixels[0], 0);
  EXPECT_EQ(p.pixels[1], 63);
  // Three bytes an entry, so entry 200 starts at byte 600, and 256 x 3 = 768 = 64 x 12.
  EXPECT_EQ(p.pixels[3 * 200 + 0], 200 % 64);
  EXPECT_EQ(p.pixels[3 * 255 + 2], 255 / 8);
}

TEST(ShapeSource, RefusesBadSourcesWithFileAndLine) {
  struct Case {
    const char* text;
    const char* where;  // name:line
    const char* message;
  };
  const Case cases[] = {
      {"table 1\nbits 4\nsprite 2 2\n", "s.txt:3:", "unknown line 'sprite'"},
      {"table 0\n", "s.txt:1:", "table number"},
      {"table 64\n", "s.txt:1:", "table number"},
      {"table 1\ntable 2\n", "s.txt:2:", "given twice"},
      {"table 1\nbits 9\n", "s.txt:2:", "bits must be a number from 1 to 8"},
      {"table 1\nbits 4x\n", "s.txt:2:", "not '4x'"},
      {"table 1\nflags 2\n", "s.txt:2:", "bit 0"},
      {"table 1\nshape 1 1\n.\n", "s.txt:2:", "'bits' must come before"},
      {"table 1\nbits 4\nshape 2 1\n..\nbits 8\n", "s.txt:5:", "must come before colours"},
      {"table 1\nbits 4\nshape 3 2\n...\n..\n", "s.txt:5:", "has 3 pixels, not 2"},
      {"table 1\nbits 4\nshape 3 1\n.-.\n", "s.txt:4:", "unknown pixel character '-'"},
      {"table 1\nbits 2\nshape 2 1\n.4\n", "s.txt:4:", "colour 4, more than 2 bits"},
      {"table 1\nbits 2\nlegend Q 9\nshape 1 1\nQ\n", "s.txt:5:", "colour 9"},
      {"table 1\nbits 4\nshape 2 3\n..\n..\n", "s.txt:5:", "file ends before"},
      {"table 1\nbits 8\nshape 65 64\n", "s.txt:3:", "4096 pixels"},
      {"table 1\nbits 4\nshape 0 4\n", "s.txt:3:", "the width"},
      {"table 1\nbits 4\nflags 4\nshape 12 1\n", "s.txt:4:", "multiple of 8"},
      {"table 1\nbits 4\ncolor 16 0 0 0\n", "s.txt:3:", "the colour number"},
      {"table 1\nbits 4\ncolor 1 4 0 0\n", "s.txt:3:", "the CGA colour"},
      {"table 1\nbits 4\ncolor 1 0 0\n", "s.txt:3:", "expected 'color V CGA EGA VGA'"},
      {"table 1\nbits 4\ncolor 1 1 1 1\ncolor 1 2 2 2\n", "s.txt:4:", "colour 1 given twice"},
      {"table 1\nbits 8\ncolor 1 1 1 1\n", "s.txt:3:", "no colour table"},
      {"table 1\nbits 4\nflags 1\ncolor 1 1 1 1\n", "s.txt:4:", "no colour table"},
      {"table 1\nbits 4\nlegend XY 3\n", "s.txt:3:", "one pixel character"},
      {"table 1\nbits 4\npalette\n", "s.txt:3:", "needs bits 8"},
      {"table 1\nbits 8\npalette\n0 0 64\n", "s.txt:4:", "palette value"},
      {"table 1\nbits 8\npalette\n0 0\n", "s.txt:4:", "'r g b'"},
      {"table 1\nbits 8\npalette\n1 2 3\n", "s.txt:4:", "file ends before the 256 palette lines"},
      {"bits 4\n", "s.txt:1:", "no 'table' line"},
      {"table 4\n# only a comment\n", "s.txt:2:", "no 'bits' line"},
  };
  for (const Case& c : cases) {
    ShapeTable t;
    std::string error;
    EXPECT_FALSE(parse_table_source(c.text, "s.txt", t, error)) << c.text;
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
}

namespace fs = std::filesystem;

struct ToolRun {
  // The exit code, or -1 when the program did not end by exiting.
  int status;
  std::string errors;
};

// The folder must exist, since the shell writes the error text there. Each run overwrites that
// text, so it is read back before returning. The shell splits args at spaces, so the paths in it
// must have none.
ToolRun run_shapec(const fs::path& dir, const std::string& args) {
  const fs::path err = dir / "stderr.txt";
  const std::string command = std::string(SHAPEC_PATH) + " " + args + " 2> " + err.string();
  const int raw = std::system(command.c_str());
  std::ifstream in(err);
  std::ostringstream text;
  text << in.rdbuf();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

// The stream is closed at the end of the statement, so the text is on file before the compiler is
// run.
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(ShapeCompiler, WritesTheFileOfItsSourcesAndRefusesADuplicateTable) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "shapec_test";
  // Clears earlier output, or a dup.sha left behind would fail the check that none is written.
  fs::remove_all(dir);
  fs::create_directories(dir);
  put(dir / "a.txt", "table 4\nbits 2\ncolor 1 1 2 3\nshape 3 1\n1.1\n");
  put(dir / "b.txt", "table 2\nbits 8\nflags 1\nshape 1 2\nz\nZ\n");
  put(dir / "c.txt", "table 4\nbits 8\n");

  const ToolRun ok = run_shapec(dir, (dir / "out.sha").string() + " " + (dir / "a.txt").string() +
                                         " " + (dir / "b.txt").string());
  ASSERT_EQ(ok.status, 0) << ok.errors;
  // The same sources in the same order, table 4 before table 2, go through the library to give the
  // bytes the program should have written.
  std::vector<ShapeTable> tables(2);
  std::string error;
  ASSERT_TRUE(read_table_source(dir / "a.txt", tables[0], error)) << error;
  ASSERT_TRUE(read_table_source(dir / "b.txt", tables[1], error)) << error;
  Bytes expected;
  ASSERT_TRUE(write_shape_file(tables, expected, error)) << error;
  std::ifstream in(dir / "out.sha", std::ios::binary);
  const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, expected);

  const ToolRun dup = run_shapec(dir, (dir / "dup.sha").string() + " " + (dir / "a.txt").string() +
                                          " " + (dir / "c.txt").string());
  EXPECT_EQ(dup.status, 1);
  EXPECT_NE(dup.errors.find("c.txt: table 4 is already given by"), std::string::npos) << dup.errors;
  // A refused run must leave no output file behind.
  EXPECT_FALSE(fs::exists(dir / "dup.sha"));

  const ToolRun bad = run_shapec(dir, (dir / "bad.sha").string() + " " + (dir / "missing.txt").string());
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.errors.find("missing.txt: cannot be read"), std::string::npos) << bad.errors;
}

}  // namespace
}  // namespace shapetools

#include "game/uncrunch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/api.h"
#include "pc/machine.h"

namespace rysa {
namespace {

constexpr u16 kSeg = 0x2000;
constexpr u8 kMark = 0xEE;        // what the target held before the decode
constexpr u32 kArea = 4000 + 64;  // a full screen and a little beyond

struct Cell {
  u32 at;  // byte offset from the destination
  u8 character;
  u8 attribute;
};

class Uncrunch : public ::testing::Test {
 protected:
  // Decodes the whole stream into a target filled with kMark; returns the target's bytes.
  std::vector<u8> decode(const std::vector<u8>& stream, u16 off = 0, u32 limit = 4000) {
    return decode_length(stream, u16(stream.size()), off, limit);
  }
  std::vector<u8> decode_length(const std::vector<u8>& stream, u16 length, u16 off = 0,
                                u32 limit = 4000) {
    for (u32 i = 0; i < kArea + off; ++i) pc::pokeb(kSeg, u16(i), kMark);
    uncrunch(stream.data(), kSeg, off, length, limit);
    return read_back(off);
  }
  static std::vector<u8> read_back(u16 off) {
    std::vector<u8> out(kArea);
    for (u32 i = 0; i < kArea; ++i) out[i] = pc::peekb(kSeg, u16(off + i));
    return out;
  }
  static void expect_cells(const std::vector<u8>& target, const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
      EXPECT_EQ(target.at(c.at), c.character) << "character at " << c.at;
      EXPECT_EQ(target.at(c.at + 1), c.attribute) << "attribute at " << c.at;
    }
  }
  static void expect_untouched(const std::vector<u8>& target, const std::vector<u32>& offsets) {
    for (u32 at : offsets) EXPECT_EQ(target.at(at), kMark) << "byte at " << at << " written";
  }

  pc::Machine machine_;
};

struct CodeCase {
  const char* name;
  std::vector<u8> stream;
  std::vector<Cell> cells;
  std::vector<u32> untouched;
};

// Each code of the stream, on a target that held kMark.
const std::vector<CodeCase> kCodeCases = {
    {"attribute starts black on black", {'A'}, {{0, 'A', 0x00}}, {2}},
    {"foreground code", {0x0C, 'A'}, {{0, 'A', 0x0C}}, {2}},
    {"background code", {0x14, 'A'}, {{0, 'A', 0x40}}, {}},
    {"blink toggle", {0x1B, 'A'}, {{0, 'A', 0x80}}, {}},
    {"foreground keeps background and blink", {0x1B, 0x15, 0x03, 0x0F, 'A'}, {{0, 'A', 0xDF}}, {}},
    {"background 10h keeps foreground and blink", {0x1B, 0x17, 0x0E, 0x10, 'A'},
     {{0, 'A', 0x8E}}, {}},
    {"two blink toggles give the attribute back", {0x0C, 0x14, 0x1B, 0x1B, 'A'},
     {{0, 'A', 0x4C}}, {}},
    {"blink toggle leaves bits 0 to 6", {0x0B, 0x16, 0x1B, 'A', 0x1B, 'B'},
     {{0, 'A', 0xEB}, {2, 'B', 0x6B}}, {}},
    {"no-op codes 1Ch to 1Fh", {0x07, 'A', 0x1C, 0x1D, 0x1E, 0x1F, 'B'},
     {{0, 'A', 0x07}, {2, 'B', 0x07}}, {4}},
    {"characters 20h and FFh", {0x02, 0x20, 0xFF}, {{0, 0x20, 0x02}, {2, 0xFF, 0x02}}, {4}},
    {"blank run of one", {0x17, 0x19, 0x00, 'A'}, {{0, 0x20, 0x70}, {2, 'A', 0x70}}, {4}},
    {"blank run of 256 crosses rows", {0x1F, 0x09, 0x19, 0xFF, 'A'},
     {{0, 0x20, 0x09}, {510, 0x20, 0x09}, {512, 'A', 0x09}}, {514}},
    {"character run", {0x0E, 0x1A, 0x02, 'x', 'y'},
     {{0, 'x', 0x0E}, {4, 'x', 0x0E}, {6, 'y', 0x0E}}, {8}},
    {"character run of a control character", {0x0F, 0x1A, 0x00, 0x03, 0x1A, 0x01, 0x18},
     {{0, 0x03, 0x0F}, {2, 0x18, 0x0F}, {4, 0x18, 0x0F}}, {6}},
    {"line break goes to the next row", {0x07, 'A', 0x18, 'B'},
     {{0, 'A', 0x07}, {160, 'B', 0x07}}, {2, 3, 162}},
    {"two line breaks skip a row", {0x07, 'A', 0x18, 0x18, 'B'}, {{320, 'B', 0x07}},
     {160, 161}},
};

TEST_F(Uncrunch, EachCode) {
  for (const CodeCase& c : kCodeCases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> target = decode(c.stream);
    expect_cells(target, c.cells);
    expect_untouched(target, c.untouched);
  }
}

TEST_F(Uncrunch, LengthZeroWritesNothing) {
  std::vector<u8> target = decode_length({0x0F, 'A'}, 0);
  EXPECT_EQ(target, std::vector<u8>(kArea, kMark));
}

TEST_F(Uncrunch, LengthEndsTheStreamBeforeTheBuffer) {
  std::vector<u8> target = decode_length({0x0F, 'A', 'B'}, 2);
  expect_cells(target, {{0, 'A', 0x0F}});
  expect_untouched(target, {2, 3});
}

TEST_F(Uncrunch, AttributeIsFreshForEveryDecode) {
  decode({0x1B, 0x14, 0x0F, 'A'});
  std::vector<u8> target = decode({'B'});
  expect_cells(target, {{0, 'B', 0x00}});
}

TEST_F(Uncrunch, FullRowThenLineBreakDoesNotLeaveAnEmptyRow) {
  std::vector<u8> stream = {0x07};
  for (int i = 0; i < 80; ++i) stream.push_back(u8('a' + i % 26));
  stream.push_back(0x18);
  stream.push_back('B');
  std::vector<u8> target = decode(stream);
  expect_cells(target, {{158, 'a' + 79 % 26, 0x07}, {160, 'B', 0x07}});
  expect_untouched(target, {162, 320});
}

TEST_F(Uncrunch, LineStartKeepsTheColumnOfTheDestination) {
  std::vector<u8> target = decode({0x07, 'A', 0x18, 'B', 'C'}, /*off=*/20);
  expect_cells(target, {{0, 'A', 0x07}, {160, 'B', 0x07}, {162, 'C', 0x07}});
  expect_untouched(target, {2, 158, 164});
}

TEST_F(Uncrunch, CellsBehindALineBreakKeepTheTarget) {
  std::vector<u8> target = decode({0x19, 0x4F, 0x18, 0x07, 'A', 0x18});
  expect_cells(target, {{158, 0x20, 0x00}, {160, 'A', 0x07}});
  expect_untouched(target, {162, 163, 318, 319});
}

TEST_F(Uncrunch, TwentyFiveLineBreaksEndBehindTheScreen) {
  std::vector<u8> stream(25, 0x18);
  stream.insert(stream.end(), {0x07, 'Z'});
  // With room behind the screen the next cell lands at 4000 ...
  expect_cells(decode(stream, 0, 4002), {{4000, 'Z', 0x07}});
  // ... and the screen's own limit keeps it out.
  expect_untouched(decode(stream), {4000, 4001});
}

// Streams that end inside a run code stop there: nothing of the run is written.
TEST_F(Uncrunch, StreamEndingInsideARunCodeStops) {
  const std::vector<std::vector<u8>> truncated = {
      {0x07, 'A', 0x19},
      {0x07, 'A', 0x1A},
      {0x07, 'A', 0x1A, 0x05},
  };
  for (const auto& stream : truncated) {
    SCOPED_TRACE(testing::PrintToString(stream));
    std::vector<u8> target = decode(stream);
    expect_cells(target, {{0, 'A', 0x07}});
    expect_untouched(target, {2, 3, 4, 12});
  }
}

struct BoundCase {
  const char* name;
  std::vector<u8> stream;
  u32 limit;
  u32 written;  // bytes written from the destination; the rest keep kMark
};

// A stream that would write past the limit is cut there: no cell, not even half of one,
// lands behind it.
TEST_F(Uncrunch, LimitBoundsEveryWrite) {
  std::vector<u8> blanks_4096;
  for (int i = 0; i < 16; ++i) blanks_4096.insert(blanks_4096.end(), {0x19, 0xFF});
  std::vector<u8> chars_4096;
  for (int i = 0; i < 16; ++i) chars_4096.insert(chars_4096.end(), {0x1A, 0xFF, '#'});
  std::vector<u8> literal_81 = {0x07};
  for (int i = 0; i < 81; ++i) literal_81.push_back('*');
  std::vector<u8> rows_26(26, 0x18);
  rows_26.push_back('!');

  const std::vector<BoundCase> cases = {
      {"blank runs past a full screen", blanks_4096, 4000, 4000},
      {"character runs past a full screen", chars_4096, 4000, 4000},
      {"literal characters past a one-row target", literal_81, 160, 160},
      {"line breaks past the target", rows_26, 4000, 0},
      {"odd limit leaves no half cell", {0x07, 'A', 'B'}, 3, 2},
      {"limit 0", {0x07, 'A'}, 0, 0},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> target = decode(c.stream, 0, c.limit);
    for (u32 i = 0; i < kArea; ++i) {
      if (i < c.written) {
        ASSERT_NE(target[i], kMark) << "byte " << i << " not written";
      } else {
        ASSERT_EQ(target[i], kMark) << "byte " << i << " written past the limit";
      }
    }
  }
}

TEST_F(Uncrunch, WritesStopAtTheLimitAndTheRestOfTheStreamIsIgnored) {
  // Two cells fit; the third and the run after it would not.
  std::vector<u8> target = decode({0x07, 'A', 'B', 'C', 0x18, 'D', 0x19, 0x10}, 0, 4);
  expect_cells(target, {{0, 'A', 0x07}, {2, 'B', 0x07}});
  expect_untouched(target, {4, 160, 161});
}

TEST_F(Uncrunch, WritesIntoTextVideoMemory) {
  std::vector<u8> stream = {0x1E, 0x0F, 'R', 'y', 's', 'a'};
  uncrunch(stream.data(), 0xB800, 0, u16(stream.size()));
  EXPECT_EQ(pc::peekb(0xB800, 0), 'R');
  EXPECT_EQ(pc::peekb(0xB800, 1), 0x0F);
  EXPECT_EQ(pc::peekb(0xB800, 6), 'a');
}

}  // namespace
}  // namespace rysa

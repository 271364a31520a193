/*
 * Decodes hand-written streams with uncrunch and compares the bytes left in emulated memory, then
 * does the same for the built title and exit screens. The Uncrunch fixture fills the target with a
 * marker value, decodes into it and hands back a copy, so a test can tell written cells from those
 * the decoder passed over. Expected cells are named by their byte distance from the destination,
 * the character first and its attribute in the next byte. TitleScreens works on the text screen
 * instead: setting the video mode clears it, a stream is decoded to segment B800h, and the cells
 * or the rendered picture are checked.
 */
#include "game/uncrunch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/png_file.h"
#include "pc/api.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/rvol.h"

namespace rysa {
namespace {

constexpr u16 kSeg = 0x2000;
// No expected byte may equal this value: LimitBoundsEveryWrite tells a written byte from an
// unwritten one only by comparing with it.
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
  // The length is separate from the buffer so that a test can end the stream early. The fill is
  // repeated on each call because memory keeps the cells of the previous decode, and it starts at
  // 0 so that the bytes in front of off are set too. kArea + off must not pass 65536, since the
  // offset is cut to 16 bits.
  std::vector<u8> decode_length(const std::vector<u8>& stream, u16 length, u16 off = 0,
                                u32 limit = 4000) {
    for (u32 i = 0; i < kArea + off; ++i) pc::pokeb(kSeg, u16(i), kMark);
    uncrunch(stream.data(), kSeg, off, length, limit);
    return read_back(off);
  }
  // Index 0 of the result is the destination, not the start of the segment: with off 20, out[160]
  // is the byte at 180.
  static std::vector<u8> read_back(u16 off) {
    std::vector<u8> out(kArea);
    for (u32 i = 0; i < kArea; ++i) out[i] = pc::peekb(kSeg, u16(off + i));
    return out;
  }
  // at() throws for an offset outside kArea, so a wrong table entry fails the test instead of
  // reading past the vector.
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

// One stream with the cells it must give and the offsets it must leave alone. Foreground codes set
// bits 0 to 3, background codes bits 4 to 6, and 1Bh flips bit 7: the codes 1Bh, 15h, 03h, 0Fh
// take the attribute through 80h, D0h and D3h to DFh. A count byte n means n + 1 cells, so 19h FFh
// writes 256 blanks and the next character lands at byte 512.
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

// The first stream ends with attribute CFh, made of 80h, 40h and 0Fh. B coming out with 00h shows
// that nothing of it carries over to the next call.
TEST_F(Uncrunch, AttributeIsFreshForEveryDecode) {
  decode({0x1B, 0x14, 0x0F, 'A'});
  std::vector<u8> target = decode({'B'});
  expect_cells(target, {{0, 'B', 0x00}});
}

// 80 characters end exactly at byte 160. A line break counts from the start of the current row, so
// it leads to 160 and not to 320, although the write position has already reached the next row.
// The last character is 'a' + 1, as 79 % 26 is 1.
TEST_F(Uncrunch, FullRowThenLineBreakDoesNotLeaveAnEmptyRow) {
  std::vector<u8> stream = {0x07};
  for (int i = 0; i < 80; ++i) stream.push_back(u8('a' + i % 26));
  stream.push_back(0x18);
  stream.push_back('B');
  std::vector<u8> target = decode(stream);
  expect_cells(target, {{158, 'a' + 79 % 26, 0x07}, {160, 'B', 0x07}});
  expect_untouched(target, {162, 320});
}

// Rows are 160 bytes apart counted from the destination: A is at 20 in the segment and B at 180,
// which is 160 in the copy. A break to column 0 of the screen would put B at 140 in the copy.
TEST_F(Uncrunch, LineStartKeepsTheColumnOfTheDestination) {
  std::vector<u8> target = decode({0x07, 'A', 0x18, 'B', 'C'}, /*off=*/20);
  expect_cells(target, {{0, 'A', 0x07}, {160, 'B', 0x07}, {162, 'C', 0x07}});
  expect_untouched(target, {2, 158, 164});
}

// The run of 4Fh + 1 = 80 blanks fills the first row. The second break moves on from A without
// clearing the rest of its row, so bytes 162 to 319 stay as they were.
TEST_F(Uncrunch, CellsBehindALineBreakKeepTheTarget) {
  std::vector<u8> target = decode({0x19, 0x4F, 0x18, 0x07, 'A', 0x18});
  expect_cells(target, {{158, 0x20, 0x00}, {160, 'A', 0x07}});
  expect_untouched(target, {162, 163, 318, 319});
}

// 25 breaks of 160 bytes lead to 4000, and a limit of 4002 leaves room for exactly one cell there.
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
  // The run codes are cut at each possible place: before the count of 19h, before the count of
  // 1Ah, and between that count and its character. In the last stream a run of 6 would cover the
  // cells from 2 to 12, hence the check at 12.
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
  // Sixteen runs of 256 cells are 8192 bytes, about twice the screen, so the limit falls in the
  // middle of a run. The 81 literals need 162 bytes, one cell more than a row holds. In the odd
  // case the second cell would need bytes 2 and 3, and limit 3 allows only the first of them, so 2
  // bytes are written.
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
    // ASSERT ends the test at the first wrong byte, which keeps one misplaced run from reporting
    // thousands of them.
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

// The call leaves out the limit and so relies on its default. 1Eh is a no-op, so R is the first
// cell and the final a, the fourth, sits at byte 6.
TEST_F(Uncrunch, WritesIntoTextVideoMemory) {
  std::vector<u8> stream = {0x1E, 0x0F, 'R', 'y', 's', 'a'};
  uncrunch(stream.data(), 0xB800, 0, u16(stream.size()));
  EXPECT_EQ(pc::peekb(0xB800, 0), 'R');
  EXPECT_EQ(pc::peekb(0xB800, 1), 0x0F);
  EXPECT_EQ(pc::peekb(0xB800, 6), 'a');
}

// --- the volumes' title and exit screens, as built from data/titles ---

struct ScreenFile {
  const char* name;
  u16 length;
};

const ScreenFile kScreens[] = {
    {"rysa1_title", 1252}, {"rysa2_title", 818}, {"rysa3_title", 730},
    {"rysa1_exit", 1829},  {"rysa2_exit", 1490}, {"rysa3_exit", 1489},
};

std::filesystem::path generated(const std::string& file) {
  return std::filesystem::path(TEST_BINARY_DIR) / "generated" / file;
}

// Binary mode keeps line ends as they are, since the size of a .cells file is checked to the byte.
// A missing file throws and so fails the test with the name of the target to build.
std::string host_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + " missing: build the rysa_titles target");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "1,2,\n3" -> {1, 2, 3}
std::vector<u8> read_byte_list(const std::filesystem::path& path) {
  std::vector<u8> out;
  std::istringstream in(host_bytes(path));
  // stoi skips leading white space, so a line break after a comma does no harm. An item of white
  // space alone makes it throw, so the text may end in a number or directly in a comma, but not in
  // a comma and a line break.
  for (std::string item; std::getline(in, item, ',');) out.push_back(u8(std::stoi(item)));
  return out;
}

class TitleScreens : public ::testing::Test {
 protected:
  TitleScreens() {
    pc::Regs r;
    r.ax = 0x0003;  // 80x25 colour text, cleared to light grey blanks
    pc::int86(0x10, r);
  }
  pc::Machine machine_;
};

// Character cells with both ends included, which is why the pixel loops add 1 to the right and
// bottom: columns 11 to 70 are pixels 99 to 638, rows 7 to 16 are pixels 112 to 271.
constexpr int kDialogLeft = 11, kDialogRight = 70, kDialogTop = 7, kDialogBottom = 16;

// Decoded onto a cleared screen, each stream gives the cells its source draws; a blank shows
// only its background and blink bit, so its foreground may differ.
TEST_F(TitleScreens, DecodeToTheCellsTheirSourcesDraw) {
  for (const ScreenFile& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    const std::vector<u8> stream = read_byte_list(generated(std::string(screen.name) + ".inc"));
    const std::string cells = host_bytes(generated(std::string(screen.name) + ".cells"));
    ASSERT_EQ(stream.size(), screen.length);
    ASSERT_EQ(cells.size(), 4000u);

    pc::Regs r;
    // Clears the screen again for each stream, because a line break leaves cells unwritten and the
    // screen before would show through them.
    r.ax = 0x0003;
    pc::int86(0x10, r);
    // The limit is one cell more than the screen, so that a stream running too long can reach byte
    // 4000 and be noticed there.
    uncrunch(stream.data(), 0xB800, 0, u16(stream.size()), 4002);
    EXPECT_EQ(pc::peekb(0xB800, 4000), 0x20) << "written behind the screen";
    for (u16 at = 0; at < 4000; at += 2) {
      const u8 character = pc::peekb(0xB800, at);
      const u8 attribute = pc::peekb(0xB800, u16(at + 1));
      const u8 want_character = u8(cells[at]);
      const u8 want_attribute = u8(cells[at + 1u]);
      // For a blank the mask F0h drops the foreground: 07h and 00h count as equal, 17h and 07h do
      // not.
      const u8 compared = want_character == 0x20 ? 0xF0 : 0xFF;
      ASSERT_EQ(character, want_character) << "row " << at / 160 << " column " << at % 160 / 2;
      ASSERT_EQ(attribute & compared, want_attribute & compared)
          << "row " << at / 160 << " column " << at % 160 / 2;
    }
  }
}

TEST_F(TitleScreens, TitlesLeaveTheDialogSpacePlain) {
  for (const ScreenFile& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    const std::vector<u8> stream = read_byte_list(generated(std::string(screen.name) + ".inc"));
    uncrunch(stream.data(), 0xB800, 0, u16(stream.size()));
    pc::Frame frame;
    machine_.video().render(frame);
    // The picture is written before the dialog check, so it is there to look at when the check
    // fails. Exit screens get a picture too, but the check below is for titles.
    std::filesystem::create_directories(generated("screens"));
    host::write_png(generated("screens") / (std::string(screen.name) + ".png"), frame);
    if (std::string(screen.name).find("title") == std::string::npos) continue;

    // 9x16 pixel cells: the dialog's rectangle shows nothing but black.
    for (int y = kDialogTop * 16; y < (kDialogBottom + 1) * 16; ++y) {
      for (int x = kDialogLeft * 9; x < (kDialogRight + 1) * 9; ++x) {
        ASSERT_EQ(frame.at(x, y), 0x000000u) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST_F(TitleScreens, VolumeModuleCarriesTheTitleScreen) {
  const std::vector<u8> stream = read_byte_list(generated("rysa1_title.inc"));
  // The sizes must agree before std::equal runs, as it reads stream.size() bytes of RYSAB. One
  // zero byte follows the stream, at index b_len.
  ASSERT_EQ(b_len, stream.size());
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), RYSAB));
  EXPECT_EQ(RYSAB[b_len], 0);
}

}  // namespace
}  // namespace rysa

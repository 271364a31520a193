/*
 * Checks the emulated display adapter as a program sees it: a test sets a mode through int 10h,
 * writes video memory or ports, and compares the rendered frame, the planes, the registers or the
 * BIOS data with fixed values. VideoTest supplies the machine and the helpers, and EgaTest and
 * UnchainedTest derive from it to enter their mode before each test. Register settings stay in
 * force through a test, so later steps often build on earlier ones. Tests of the start address
 * must let virtual time pass, because a new address is shown from the next retrace on. The font
 * and gunzip tests need no machine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/api.h"
#include "pc/bda.h"
#include "pc/font.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {
namespace {

// 8-bit RGB of the colours the tests expect.
constexpr u32 kBlack = 0x000000, kBlue = 0x0000AA, kGreen = 0x00AA00, kRed = 0xAA0000;
constexpr u32 kMagenta = 0xAA00AA, kBrown = 0xAA5500, kGrey = 0xAAAAAA;
constexpr u32 kLightBlue = 0x5555FF, kLightGreen = 0x55FF55, kLightCyan = 0x55FFFF;
constexpr u32 kLightRed = 0xFF5555, kLightMagenta = 0xFF55FF, kYellow = 0xFFFF55, kWhite = 0xFFFFFF;

// video refers into m, so m must stay declared before it. The frame is shared by the renders of a
// test, and last keeps the registers as the latest BIOS call returned them.
struct VideoTest : ::testing::Test {
  Machine m;
  Video& video = m.video();
  Frame frame;

  void bios(u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    int86(0x10, r);
    last = r;
  }
  // The mode lands in AL with AH zero, which is the BIOS function that sets a mode. Bit 7 of the
  // value asks for memory to be kept.
  void set_mode(u8 mode) { bios(mode); }
  // Serves the index and data port pairs, where the data port is one above the index port. The
  // index must go first, since it picks the register that the data reaches.
  void reg(u16 index_port, u8 index, u8 value) {
    outportb(index_port, index);
    outportb(u16(index_port + 1), value);
  }
  void seq(u8 i, u8 v) { reg(0x3C4, i, v); }
  void gc(u8 i, u8 v) { reg(0x3CE, i, v); }
  void crtc(u8 i, u8 v) { reg(0x3D4, i, v); }
  // Lets virtual time pass until the next vertical retrace has begun.
  void next_retrace() {
    std::uint64_t n = video.frames();
    while (video.frames() == n) m.idle(100);
  }
  // Returns the shared frame, so the next call overwrites the picture behind a reference kept from
  // an earlier one.
  const Frame& render() {
    video.render(frame);
    return frame;
  }
  Regs last;
};

// --- font ---

TEST(TextFont, GlyphsFollowCodePage437) {
  const Font& font = text_font();
  struct Case {
    u8 ch;
    std::array<u8, 16> lines;
  };
  const Case cases[] = {
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0xDC, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0xB3, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
      {'A', {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      {0x20, {}},
      {0x00, {}},
  };
  for (const Case& c : cases)
    for (int r = 0; r < 16; ++r) EXPECT_EQ(font.line(c.ch, r), c.lines[size_t(r)]) << int(c.ch) << " line " << r;
}

TEST(TextFont, EveryPrintableCharacterHasAGlyph) {
  const Font& font = text_font();
  for (int c = 1; c < 256; ++c) {
    if (c == 0x20 || c == 0xFF) continue;  // blanks
    // The rows are ORed together, so a single dot anywhere makes the result non-zero. The loop
    // starts at 1 because character 0 is blank, as the test above checks.
    int bits = 0;
    for (int r = 0; r < Font::kHeight; ++r) bits |= font.line(u8(c), r);
    EXPECT_NE(bits, 0) << "character " << c;
  }
}

TEST(TextFont, MissingFontFileNamesThePackage) {
  // The message matters here as well as the exception, so it is caught by hand; FAIL covers the
  // case where nothing is thrown.
  try {
    load_psf("/nonexistent/font.psf.gz");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("console-setup-linux"), std::string::npos) << e.what();
  }
}

TEST(Gunzip, DecodesStoredAndCompressedMembersAndRejectsDamage) {
  // "hello, hello, hello" compressed with fixed codes, and stored.
  const std::vector<u8> fixed = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
                                 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0xD7, 0x51, 0xC8, 0x40, 0xA2,
                                 0x00, 0x9F, 0xA1, 0xCA, 0x09, 0x13, 0x00, 0x00, 0x00};
  const std::vector<u8> stored = {0x1F, 0x8B, 0x08, 0x08, 0, 0, 0, 0, 0, 0xFF, 'x', 0,
                                  0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0, 0, 0, 0, 3, 0, 0, 0};
  auto text = [](const std::vector<u8>& v) { return std::string(v.begin(), v.end()); };
  EXPECT_EQ(text(gunzip(fixed)), "hello, hello, hello");
  EXPECT_EQ(text(gunzip(stored)), "abc");
  // Starts from the member that has just decoded correctly, so the one changed byte must be what
  // makes it fail.
  std::vector<u8> broken = stored;
  broken[15] = 0x00;  // length and its complement disagree
  EXPECT_THROW(gunzip(broken), std::runtime_error);
  // Twenty zero bytes lack the signature a gzip member starts with.
  EXPECT_THROW(gunzip(std::vector<u8>(20, 0)), std::runtime_error);
}

// --- mode set and BIOS data ---

TEST_F(VideoTest, MachineStartsInColourTextMode) {
  EXPECT_EQ(video.mode(), 3);
  EXPECT_EQ(peekb(0xB800, 0), 0x20);
  EXPECT_EQ(peekb(0xB800, 1), 0x07);
  // Function 0Fh returns the mode in AL and the number of columns in AH.
  bios(0x0F00);
  EXPECT_EQ(last.al(), 3);
  EXPECT_EQ(last.ah(), 80);
}

TEST_F(VideoTest, SetModeClearsMemoryAndFillsTheBiosData) {
  struct Case {
    u8 mode;
    u16 columns, page_size, char_height;
    VideoLayout layout;
  };
  const Case cases[] = {
      {0x03, 80, 0x1000, 16, VideoLayout::Text}, {0x01, 40, 0x0800, 16, VideoLayout::Text},
      {0x04, 40, 0x4000, 8, VideoLayout::Cga4},   {0x0D, 40, 0x2000, 8, VideoLayout::Planar16},
      {0x13, 40, 0xFA00, 8, VideoLayout::Vga256},
  };
  for (const Case& c : cases) {
    poke(0xB800, 0x0100, 0x1234);
    // A000h reaches the planes in this mode but not in text mode. The byte and the cursor position
    // below are made non-zero, so the zeros found later must come from the mode set under test.
    video.set_mode(0x0D);  // planar memory writable
    pokeb(0xA000, 0x0100, 0x55);
    bios(0x0200, 0, 0, 0x0510);  // cursor to row 5, column 16
    set_mode(c.mode);
    EXPECT_EQ(video.layout(), c.layout);
    EXPECT_EQ(peekb(0x40, 0x49), c.mode);
    EXPECT_EQ(peek(0x40, 0x4A), c.columns);
    EXPECT_EQ(peek(0x40, 0x4C), c.page_size);
    EXPECT_EQ(peek(0x40, 0x4E), 0);
    EXPECT_EQ(peek(0x40, 0x50), 0) << "cursor of page 0";
    // The cursor's first and last line, 6 and 7, are kept in this form even when a character is 16
    // lines high.
    EXPECT_EQ(peek(0x40, 0x60), 0x0607);
    EXPECT_EQ(peek(0x40, 0x63), 0x3D4);
    EXPECT_EQ(peek(0x40, 0x85), c.char_height);
    // Holds the number of rows less one, so 25 rows give 24.
    EXPECT_EQ(peekb(0x40, 0x84), 24);
    // What counts as cleared depends on the layout: text gets blanks with attribute 07h, CGA gets
    // zeros at B800h, and the others are read straight from plane 0, past any read mode.
    const bool text = c.layout == VideoLayout::Text;
    if (text) {
      EXPECT_EQ(peek(0xB800, 0x0100), 0x0720) << int(c.mode);
    } else if (c.layout == VideoLayout::Cga4) {
      EXPECT_EQ(peek(0xB800, 0x0100), 0) << int(c.mode);
    } else {
      EXPECT_EQ(video.plane_byte(0, 0x0100), 0) << int(c.mode);
    }
  }
}

TEST_F(VideoTest, SetModeWithBit7KeepsMemory) {
  poke(0xB800, 0x0010, 0x1F41);
  // 83h is mode 3 with bit 7 set. The bit only asks for memory to be kept, so mode() still answers
  // 3.
  bios(0x0083);
  EXPECT_EQ(video.mode(), 3);
  EXPECT_EQ(peek(0xB800, 0x0010), 0x1F41);
  bios(0x0003);
  EXPECT_EQ(peek(0xB800, 0x0010), 0x0720);
}

TEST_F(VideoTest, DisplayCombinationAndAlternateFunctions) {
  // AL returns the function number as a sign that the call is supported, and BL the display type:
  // 08h for colour here, 07h on the monochrome machine below.
  bios(0x1A00);
  EXPECT_EQ(last.al(), 0x1A);
  EXPECT_EQ(last.bl(), 0x08);
  // The choice is stored and applied by the next mode set. With 25 rows, 350 lines give characters
  // 14 lines high, and the 400 lines chosen further down give 16.
  bios(0x1201, 0x0030);  // 350 scan lines for the next text mode
  EXPECT_EQ(last.al(), 0x12);
  set_mode(3);
  EXPECT_EQ(peek(0x40, 0x85), 14);
  bios(0x1202, 0x0030);
  set_mode(3);
  EXPECT_EQ(peek(0x40, 0x85), 16);
}

TEST(VideoMono, MonochromeMachineStartsInMode7AtB000) {
  MachineConfig cfg;
  cfg.monochrome = true;
  Machine m(cfg);
  EXPECT_EQ(m.video().mode(), 7);
  EXPECT_EQ(peek(0x40, 0x63), 0x3B4);
  EXPECT_EQ(peek(0xB000, 0), 0x0720);
  Regs r;
  r.ax = 0x1A00;
  int86(0x10, r);
  EXPECT_EQ(r.bl(), 0x07);
}

// --- retrace ---

TEST_F(VideoTest, RetraceBitTogglesAtTheModesRate) {
  struct Case {
    u8 mode;
    int per_second;
    double retrace_fraction;
  };
  const Case cases[] = {{0x03, 70, 2.0 / 449}, {0x13, 70, 2.0 / 449}, {0x04, 60, 16.0 / 262},
                        {0x0D, 60, 3.0 / 262}};
  for (const Case& c : cases) {
    set_mode(c.mode);
    int rises = 0;
    long set = 0, polls = 0;
    bool was = inportb(0x3DA) & 8;
    // Polls through one second of virtual time. The loop does nothing but read the port, so the
    // reads themselves must move the clock for it to end.
    const Ticks end = m.now() + kPitHz;
    while (m.now() < end) {
      bool now = inportb(0x3DA) & 8;
      rises += now && !was;
      set += now;
      ++polls;
      was = now;
    }
    // One more or one less is allowed, because the second may start at any point of a frame.
    EXPECT_NEAR(rises, c.per_second, 1) << int(c.mode);
    EXPECT_NEAR(double(set) / double(polls), c.retrace_fraction, c.retrace_fraction * 0.1) << int(c.mode);
    EXPECT_EQ(inportb(0x3BA) & 8, inportb(0x3DA) & 8);
  }
}

TEST_F(VideoTest, DisplayEnableBitShowsBlanking) {
  int blank = 0, polls = 0;
  // A tenth of a second is about seven frames at 70 Hz, enough for the share of blank polls to
  // settle.
  const Ticks end = m.now() + kPitHz / 10;
  while (m.now() < end) {
    u8 s = inportb(0x3DA);
    blank += s & 1;
    ++polls;
    if (s & 8) {
      EXPECT_TRUE(s & 1) << "retrace lies in the blanking interval";
    }
  }
  // 400 of 449 lines shown, 6/8 of each line.
  EXPECT_NEAR(double(blank) / polls, 1.0 - 400.0 / 449 * 6 / 8, 0.02);
}

// Records what a host finds when it is called: the retrace bit must already be set, and the start
// address must already be the new one.
struct CountingHost : Host {
  int retraces = 0;
  std::vector<u16> starts;
  void retrace(Machine& m) override {
    ++retraces;
    EXPECT_TRUE(inportb(0x3DA) & 8);
    starts.push_back(m.video().display_start());
  }
};

TEST_F(VideoTest, HostIsCalledAtEveryRetraceWithTheNewStartAddress) {
  CountingHost host;
  m.set_host(&host);
  crtc(0x0C, 0x07);
  crtc(0x0D, 0xD0);
  m.idle(kPitHz / 7);  // about 10 frames
  // The host is a local of this test and is destroyed before the fixture's machine, so the machine
  // must let go of it first.
  m.set_host(nullptr);
  EXPECT_NEAR(host.retraces, 10, 1);
  ASSERT_FALSE(host.starts.empty());
  EXPECT_EQ(host.starts.front(), 0x07D0);
}

// --- text modes ---

// Checks the 9x16 cell at (col, row) against the font: glyph pixels fg, others bg.
void expect_cell(const Frame& f, int col, int row, u8 ch, u32 fg, u32 bg, int scale = 1,
                 bool ninth_repeats = false) {
  const Font& font = text_font();
  for (int line = 0; line < 16; ++line) {
    // A glyph has 8 columns and a cell 9, so the bits move up by one and the ninth column is
    // background. With ninth_repeats it copies the eighth: FFh becomes 1FEh, then 1FFh. A failed
    // ASSERT below leaves this helper, not the test that called it.
    unsigned bits = unsigned(font.line(ch, line)) << 1;
    if (ninth_repeats) bits |= (bits >> 1) & 1;
    for (int x = 0; x < 9 * scale; ++x) {
      // With a scale of 2, x values 0 and 1 both test bit 8, so each glyph dot is two pixels wide.
      u32 want = (bits >> (8 - x / scale)) & 1 ? fg : bg;
      ASSERT_EQ(f.at(col * 9 * scale + x, row * 16 + line), want)
          << "char " << int(ch) << " line " << line << " x " << x;
    }
  }
}

// The low half of the attribute is the character's colour and the high half the background: 1Eh is
// yellow on blue. Among these characters, those from C0h to DFh carry their eighth column into the
// ninth so that lines join; B3h and 10h do not.
TEST_F(VideoTest, TextCellsShowGlyphsInTheirAttributeColours) {
  struct Case {
    u8 ch, attr;
    u32 fg, bg;
    bool ninth_repeats;
  };
  const Case cases[] = {
      {'A', 0x1E, kYellow, kBlue, false},        {0xC4, 0x4F, kWhite, kRed, true},
      {0xDB, 0x0A, kLightGreen, kBlack, true},   {0xB3, 0x6D, kLightMagenta, kBrown, false},
      {0xDF, 0x07, kGrey, kBlack, true},         {0x10, 0x3B, kLightCyan, 0x00AAAA, false},
  };
  // Steps by two columns, which leaves a blank cell between neighbours.
  int col = 3;
  for (const Case& c : cases) {
    poke(0xB800, u16((2 * 80 + col) * 2), u16(c.attr << 8 | c.ch));
    col += 2;
  }
  bios(0x0100, 0, 0x2000);  // no cursor
  render();
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  col = 3;
  for (const Case& c : cases) {
    expect_cell(frame, col, 2, c.ch, c.fg, c.bg, 1, c.ninth_repeats);
    col += 2;
  }
}

TEST_F(VideoTest, FortyColumnCellsAreDrawnTwiceAsWide) {
  set_mode(1);
  // The last cell of row 1, at byte offset 158. Forty columns of 18 pixels make the same 720 as
  // eighty of 9.
  poke(0xB800, u16((1 * 40 + 39) * 2), 0x2E41);
  bios(0x0100, 0, 0x2000);
  render();
  ASSERT_EQ(frame.width, 720);
  expect_cell(frame, 39, 1, 'A', kYellow, kGreen, 2);
}

TEST_F(VideoTest, CursorIsDrawnOnItsLinesAndFollowsTheBios) {
  bios(0x0200, 0, 0, 0x0A05);  // row 10, column 5
  // Registers 0Eh and 0Fh hold the cursor as a cell number, high byte first: 10 * 80 + 5 = 805.
  EXPECT_EQ(video.crtc(0x0E) << 8 | video.crtc(0x0F), 10 * 80 + 5);
  // A blank has no dots of its own, so yellow pixels in this cell must be the cursor, which takes
  // the character's colour.
  poke(0xB800, u16((10 * 80 + 5) * 2), 0x0E20);
  render();
  for (int line = 0; line < 16; ++line) {
    u32 want = line == 13 || line == 14 ? kYellow : kBlack;
    EXPECT_EQ(frame.at(5 * 9 + 4, 10 * 16 + line), want) << line;
  }
  bios(0x0100, 0, 0x0007);  // full block from the top
  render();
  EXPECT_EQ(frame.at(5 * 9, 10 * 16), kYellow);
  bios(0x0100, 0, 0x2007);  // hidden
  render();
  EXPECT_EQ(frame.at(5 * 9 + 4, 10 * 16 + 14), kBlack);
}

TEST_F(VideoTest, BlinkingCharactersComeAndGoWithFrames) {
  poke(0xB800, 0, 0x9FDB);  // blinking full block, white on blue
  bios(0x0100, 0, 0x2000);
  std::vector<u32> seen;
  // Thirty-two frames are one whole blink cycle, so the counts come out at 16 each whatever phase
  // the test starts in.
  for (int i = 0; i < 32; ++i) {
    seen.push_back(render().at(4, 4));
    next_retrace();
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kWhite), 16);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kBlue), 16);
  // With blinking on, 9Fh means blinking white on blue. With it off, the top bit joins the
  // background, which becomes colour 9, light blue. The blank written below lets the same pixel
  // show that background.
  bios(0x1003, 0x0000);  // bit 7 is background intensity
  EXPECT_EQ(render().at(4, 4), kWhite);
  poke(0xB800, 0, 0x9F20);
  EXPECT_EQ(render().at(4, 4), kLightBlue);
}

TEST_F(VideoTest, StartAddressShowsAnotherTextPage) {
  poke(0xB800, 0x1000, 0x4F41);  // page 1, first cell
  bios(0x0501);
  EXPECT_EQ(peekb(0x40, 0x62), 1);
  EXPECT_EQ(peek(0x40, 0x4E), 0x1000);
  // The BIOS data changes at once, but the picture moves to page 1 at the retrace. The cursor is
  // then hidden so that it cannot cover part of the cell being compared.
  next_retrace();
  bios(0x0100, 0, 0x2000);
  expect_cell(render(), 0, 0, 'A', kWhite, kRed);
}

// A screen is blank when every cell shows one plain colour; the cell at the start of the
// screen (column 0) and the last one (column 79 of row 24) decide as well as any other.
TEST_F(VideoTest, ABlankTextScreenShowsOnePlainColour) {
  struct Case {
    const char* what;
    u16 cell;   // attribute and character, written to the cell at `at`
    u16 at;
    bool fill;  // the whole screen gets the cell
    bool blank;
  };
  // A screen of 2000 cells ends at offset 3998. A dot in its own background colour is invisible,
  // so 0041h and 00DBh on a black screen count as blank, while a blank on a differing background
  // does not.
  const Case cases[] = {
      {"cleared by the mode set", 0x0720, 0, false, true},
      {"a letter", 0x0741, 0, false, false},
      {"the last cell's letter", 0x0741, 3998, false, false},
      {"a dot of another background", 0x1720, 2000, false, false},
      {"all blue", 0x1720, 0, true, true},
      {"a letter in its background colour", 0x0041, 0, false, true},
      {"a full block in the background's colour", 0x00DB, 0, false, true},
      {"a NUL character", 0x0700, 0, false, true},
      {"blinking text", 0x8741, 0, false, false},
  };
  for (const Case& c : cases) {
    set_mode(3);
    if (c.fill) {
      for (u16 a = 0; a < 4000; a = u16(a + 2)) poke(0xB800, a, c.cell);
    } else {
      poke(0xB800, c.at, c.cell);
    }
    EXPECT_EQ(video.text_screen_blank(), c.blank) << c.what;
  }
  set_mode(0x13);
  EXPECT_FALSE(video.text_screen_blank()) << "graphics";
}

TEST(VideoMono, AnUnderlinedBlankIsNotABlankScreen) {
  MachineConfig cfg;
  cfg.monochrome = true;
  Machine m(cfg);
  EXPECT_TRUE(m.video().text_screen_blank());
  // Attribute 01h underlines on the monochrome adapter, so even a blank character shows a line.
  poke(0xB000, 0, 0x0120);
  EXPECT_FALSE(m.video().text_screen_blank());
}

TEST(VideoMono, MonochromeAttributes) {
  MachineConfig cfg;
  cfg.monochrome = true;
  Machine m(cfg);
  Regs r;
  // Hides the cursor, which would otherwise lie over the first cell.
  r.ax = 0x0100;
  r.cx = 0x2000;
  int86(0x10, r);
  poke(0xB000, 0, 0x07DB);
  poke(0xB000, 2, 0x0FDB);
  poke(0xB000, 4, 0x7020);
  poke(0xB000, 6, 0x0120);
  poke(0xB000, 8, 0x00DB);
  Frame f;
  m.video().render(f);
  EXPECT_EQ(f.at(4, 4), kGrey);
  EXPECT_EQ(f.at(9 + 4, 4), kWhite);
  EXPECT_EQ(f.at(18 + 4, 4), kGrey) << "reverse video";
  EXPECT_EQ(f.at(27 + 4, 14), kGrey) << "underline";
  EXPECT_EQ(f.at(27 + 4, 4), kBlack);
  EXPECT_EQ(f.at(36 + 4, 4), kBlack) << "invisible";
}

TEST_F(VideoTest, TeletypeWritesWrapsAndScrolls) {
  poke(0xB800, 0, 0x1758);  // row 0 will scroll away
  bios(0x0200, 0, 0, 0x184E);  // row 24, column 78
  // 'a' and 'b' fill the last two cells of the bottom row. Going past column 79 there scrolls the
  // screen, so both end up in row 23 and 'c' starts row 24.
  for (u8 ch : {'a', 'b', 'c'}) bios(u16(0x0E00 | ch));
  EXPECT_EQ(peek(0xB800, (23 * 80 + 78) * 2) & 0xFF, 'a');
  EXPECT_EQ(peek(0xB800, (23 * 80 + 79) * 2) & 0xFF, 'b');
  EXPECT_EQ(peek(0xB800, (24 * 80) * 2) & 0xFF, 'c');
  EXPECT_NE(peek(0xB800, 0), 0x1758);
  bios(0x0300);
  EXPECT_EQ(last.dx, 0x1801);
  for (u8 ch : {'\r', '\b', '\n'}) bios(u16(0x0E00 | ch));
  bios(0x0300);
  EXPECT_EQ(last.dx, 0x1800) << "backspace stops at column 0, line feed scrolls";
}

TEST_F(VideoTest, ScrollWindowMovesOnlyTheWindow) {
  // Each row gets a letter of its own, A for row 0 to Y for row 24, so a cell tells which row it
  // came from.
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) poke(0xB800, u16((row * 80 + col) * 2), u16(0x0700 | ('A' + row)));
  // The count is in AL, the fill attribute in BH, and the corners in CX and DX with the row in the
  // high byte. Row 4 (E) moves to row 2 and row 6 (G) to row 4, and rows 5 and 6 are filled with
  // blanks.
  bios(0x0602, 0x1E00, 0x0205, 0x0609);  // rows 2-6, columns 5-9 up by 2, yellow on blue
  EXPECT_EQ(peek(0xB800, (2 * 80 + 5) * 2), 0x0700 | 'E');
  EXPECT_EQ(peek(0xB800, (4 * 80 + 9) * 2), 0x0700 | 'G');
  EXPECT_EQ(peek(0xB800, (5 * 80 + 5) * 2), 0x1E20);
  EXPECT_EQ(peek(0xB800, (6 * 80 + 9) * 2), 0x1E20);
  EXPECT_EQ(peek(0xB800, (2 * 80 + 4) * 2), 0x0700 | 'C') << "outside the window";
  bios(0x0701, 0x0700, 0x0000, 0x184F);  // whole screen down by one
  EXPECT_EQ(peek(0xB800, 0), 0x0720);
  EXPECT_EQ(peek(0xB800, 80 * 2), 0x0700 | 'A');
  // A count of 0 blanks the whole window instead of moving it.
  bios(0x0600, 0x0700, 0x0000, 0x184F);  // clear
  EXPECT_EQ(peek(0xB800, 80 * 2), 0x0720);
}

TEST_F(VideoTest, WriteAndReadCharacters) {
  bios(0x0200, 0, 0, 0x0304);
  // Function 09h leaves the cursor where it is, so the next call overwrites the first of the three
  // cells and the second still holds 'A'.
  bios(0x0941, 0x004E, 3);  // 'A' in yellow on red, three times
  bios(0x0A42, 0, 1);       // 'B' keeps the attribute
  EXPECT_EQ(peek(0xB800, (3 * 80 + 4) * 2), 0x4E42);
  EXPECT_EQ(peek(0xB800, (3 * 80 + 6) * 2), 0x4E41);
  bios(0x0800);
  EXPECT_EQ(last.ax, 0x4E42);
}

// --- CGA ---

TEST_F(VideoTest, CgaRowsInterleaveAndShowTheColourSelectPalette) {
  set_mode(4);
  // Two bits make a pixel, leftmost first: 1Bh is 00 01 10 11. Even rows start at 0 and odd rows
  // at 2000h, 80 bytes each, so 3F3Fh is 2000h + 99 * 80 + 79, the last byte of row 199.
  pokeb(0xB800, 0x0000, 0x1B);  // row 0: pixels 0, 1, 2, 3
  pokeb(0xB800, 0x2000, 0xC0);  // row 1: pixel 0 = 3
  pokeb(0xB800, 0x0050, 0x40);  // row 2: pixel 0 = 1
  pokeb(0xB800, 0x3F3F, 0x02);  // row 199: pixel 319 = 2
  struct Case {
    bool game_setup;  // BIOS background 1, then 11h to 3D9h
    u8 select;
    std::array<u32, 4> colors;
  };
  // Bits 0 to 3 of the select value give the background, bit 4 the bright set, and bit 5 cyan,
  // magenta and white in place of green, red and brown. So 24h is a red background with the dark
  // cyan set.
  const Case cases[] = {
      {false, 0x30, {kBlack, kLightCyan, kLightMagenta, kWhite}},
      {false, 0x00, {kBlack, kGreen, kRed, kBrown}},
      {false, 0x24, {kRed, 0x00AAAA, kMagenta, kGrey}},
      {true, 0x11, {kBlue, kLightGreen, kLightRed, kYellow}},
  };
  for (const Case& c : cases) {
    if (c.game_setup) {
      bios(0x0B00, 0x0001);
      EXPECT_EQ(video.cga_select() & 0x0F, 1);
    }
    outportb(0x3D9, c.select);
    render();
    ASSERT_EQ(frame.width, 320);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(frame.at(p, 0), c.colors[size_t(p)]) << int(c.select);
    EXPECT_EQ(frame.at(0, 1), c.colors[3]);
    EXPECT_EQ(frame.at(0, 2), c.colors[1]);
    EXPECT_EQ(frame.at(1, 2), c.colors[0]);
    EXPECT_EQ(frame.at(319, 199), c.colors[2]);
  }
}

// --- EGA mode 0Dh ---

struct EgaTest : VideoTest {
  void SetUp() override { set_mode(0x0D); }
  // Colour of pixel x of row y read back from the four planes.
  int plane_color(int x, int y, u16 page = 0) {
    // A byte covers 8 pixels and a row 40 bytes. Pixel x is bit 7 - x % 8, and plane p supplies
    // bit p of the colour.
    u16 off = u16(page + y * 40 + x / 8);
    int c = 0;
    for (int p = 0; p < 4; ++p) c |= ((video.plane_byte(p, off) >> (7 - x % 8)) & 1) << p;
    return c;
  }
};

// Default mode 0Dh colours: the 16 CGA colours through the palette registers.
constexpr u32 kEgaColors[16] = {kBlack,    kBlue,      kGreen,     0x00AAAA, kRed,      kMagenta,
                                kBrown,    kGrey,      0x555555,   kLightBlue, kLightGreen, kLightCyan,
                                kLightRed, kLightMagenta, kYellow, kWhite};

TEST_F(EgaTest, EachColourShowsThroughThePlanes) {
  for (int c = 0; c < 16; ++c) {
    // The byte FFh reaches just the planes whose bits are set in c, so the 8 pixels at byte c take
    // colour c; the other planes keep the zeros of the mode set.
    seq(2, u8(c));   // planes of colour c
    pokeb(0xA000, u16(c), 0xFF);
  }
  render();
  for (int c = 0; c < 16; ++c) EXPECT_EQ(frame.at(c * 8 + 3, 0), kEgaColors[c]) << c;
}

TEST_F(EgaTest, WriteModesSetResetAndBitMask) {
  seq(2, 0x0F);
  pokeb(0xA000, 0, 0xFF);  // start: a row of 8 pixels of colour 15
  struct Step {
    const char* what;
    u8 mode, enable_sr, sr, rotate, mask, data;
    std::array<int, 8> colors;
  };
  // Each step works on the pixels the last one left. In the third, planes 0 and 1 take set/reset
  // (1 and 0) while planes 2 and 3 take F0h: the left four pixels become 1 + 4 + 8 = 13 and the
  // rest 1. Exclusive-or with 15 then turns 2 into 13 and 1 into 14, and the final AND with 11
  // turns 14 into 10.
  const Step steps[] = {
      {"mode 0 plain byte", 0, 0x00, 0, 0x00, 0xFF, 0x0F, {0, 0, 0, 0, 15, 15, 15, 15}},
      {"set/reset on all planes", 0, 0x0F, 0x0C, 0x00, 0xFF, 0x00, {12, 12, 12, 12, 12, 12, 12, 12}},
      {"set/reset on planes 0 and 1 only", 0, 0x03, 0x01, 0x00, 0xFF, 0xF0, {13, 13, 13, 13, 1, 1, 1, 1}},
      {"bit mask keeps latched pixels", 0, 0x0F, 0x02, 0x00, 0x81, 0x00, {2, 13, 13, 13, 1, 1, 1, 2}},
      {"xor function", 0, 0x0F, 0x0F, 0x18, 0xFF, 0x00, {13, 2, 2, 2, 14, 14, 14, 13}},
      {"mode 2 colour", 2, 0x00, 0x00, 0x00, 0x3C, 0x09, {13, 2, 9, 9, 9, 9, 14, 13}},
      {"mode 2 and function", 2, 0x00, 0x00, 0x08, 0xFF, 0x0B, {9, 2, 9, 9, 9, 9, 10, 9}},
  };
  for (const Step& s : steps) {
    gc(5, s.mode);
    gc(1, s.enable_sr);
    gc(0, s.sr);
    gc(3, s.rotate);
    // The read that follows must come before the write: bits outside the mask, and the second
    // operand of the logic functions, are taken from the latches.
    gc(8, s.mask);
    (void)peekb(0xA000, 0);  // load the latches
    pokeb(0xA000, 0, s.data);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(plane_color(x, 0), s.colors[size_t(x)]) << s.what << " pixel " << x;
  }
  render();
  for (int x = 0; x < 8; ++x) EXPECT_EQ(frame.at(x, 0), kEgaColors[steps[6].colors[size_t(x)]]) << x;
}

TEST_F(EgaTest, WriteMode1CopiesAllFourPlanesThroughTheLatches) {
  const u8 bytes[4] = {0x0F, 0x33, 0x55, 0xF0};
  // Gives each plane a different byte, so a copy that missed or mixed planes would show.
  for (int p = 0; p < 4; ++p) {
    seq(2, u8(1 << p));
    pokeb(0xA000, 5, bytes[p]);
  }
  seq(2, 0x0F);
  gc(5, 0x01);
  gc(8, 0x00);  // the bit mask does not apply to write mode 1
  u8 ignored = peekb(0xA000, 5);
  (void)ignored;
  // In write mode 1 the data byte is ignored and the latches are stored. The target is byte 5 of
  // row 7 on the page at 2000h.
  pokeb(0xA000, 0x2000 + 40 * 7 + 5, 0x00);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(video.plane_byte(p, 0x2000 + 40 * 7 + 5), bytes[p]) << p;
}

TEST_F(EgaTest, ReadModes) {
  // Pixels 0-7 in colours 0, 5, 5, 7, 13, 5, 0, 15.
  const int colors[8] = {0, 5, 5, 7, 13, 5, 0, 15};
  // Write mode 2 with a one-bit mask sets a single pixel to a colour. The read in the loop reloads
  // the latches, so the pixels already set in the same byte survive.
  gc(5, 0x02);
  for (int x = 0; x < 8; ++x) {
    gc(8, u8(0x80 >> x));
    (void)peekb(0xA000, 0);
    pokeb(0xA000, 0, u8(colors[x]));
  }
  gc(5, 0x00);
  gc(8, 0xFF);
  struct Case {
    u8 read_map;
    u8 expected;
  };
  // Read mode 0 returns one plane. Plane 1 is set only in colours 7 and 15, at pixels 3 and 7,
  // which gives 11h.
  for (Case c : {Case{0, 0x7D}, Case{1, 0x11}, Case{2, 0x7D}, Case{3, 0x09}}) {
    gc(4, c.read_map);
    EXPECT_EQ(peekb(0xA000, 0), c.expected) << int(c.read_map);
  }
  gc(5, 0x08);  // read mode 1
  // Read mode 1 returns a 1 for each pixel that matches the compare colour. Colour 5 stands at
  // pixels 1, 2 and 5: 40h + 20h + 04h = 64h.
  gc(2, 0x05);
  gc(7, 0x0F);
  EXPECT_EQ(peekb(0xA000, 0), 0x64) << "colour 5 exactly";
  gc(7, 0x07);  // plane 3 does not matter: 13 matches too
  EXPECT_EQ(peekb(0xA000, 0), 0x6C);
  // With no plane taking part in the comparison, each pixel matches.
  gc(7, 0x00);
  EXPECT_EQ(peekb(0xA000, 0), 0xFF);
}

TEST_F(EgaTest, PaletteRegistersRecolourAndCanSurviveAModeSet) {
  seq(2, 0x01);
  pokeb(0xA000, 0, 0xFF);  // colour 1
  bios(0x1000, 0x3F01);    // palette register 1 = 3Fh
  EXPECT_EQ(render().at(0, 0), kWhite);
  bios(0x1000, 0x0401);
  EXPECT_EQ(render().at(0, 0), kRed);
  bios(0x1007, 0x0001);
  EXPECT_EQ(last.bh(), 0x04);

  (void)inportb(0x3DA);  // attribute controller expects an index next
  outportb(0x3C0, 0x01);
  outportb(0x3C0, 0x3E);
  outportb(0x3C0, 0x01);  // index again after a data byte
  EXPECT_EQ(inportb(0x3C1), 0x3E);
  EXPECT_EQ(render().at(0, 0), kYellow);
  // The index written before the render is still waiting for its data, so this 04h goes into
  // register 1. Reading 3DAh next makes the port expect an index again, whatever its state was.
  outportb(0x3C0, 0x04);
  (void)inportb(0x3DA);
  outportb(0x3C0, 0x01);
  outportb(0x3C0, 0x04);

  // With default loading off, a mode set leaves the palette registers alone. Mode 8Dh also keeps
  // memory, so the pixel drawn in colour 1 is still there for the final check.
  bios(0x1201, 0x0031);  // default palette loading off
  bios(0x008D);
  EXPECT_EQ(video.palette_register(1), 0x04);
  bios(0x1200, 0x0031);  // on again
  bios(0x008D);
  EXPECT_EQ(video.palette_register(1), 0x01);
  EXPECT_EQ(render().at(0, 0), kBlue);
}

TEST_F(EgaTest, NewStartAddressShowsTheOtherPageAfterARetrace) {
  // In write mode 2 the byte written is a colour for all 8 pixels, so one poke paints a visible
  // dot.
  gc(5, 0x02);
  seq(2, 0x0F);
  pokeb(0xA000, 0x0000, 0x01);       // page 0: blue
  pokeb(0xA000, 0x2000, 0x04);       // page 1: red
  pokeb(0xA000, 0x2000 + 40 * 199 + 39, 0x0E);
  // Waits for a retrace to begin and then to end. The next one is then most of a frame away, so
  // the first render cannot see the new address yet.
  next_retrace();
  while (inportb(0x3DA) & 8) {
  }
  crtc(0x0C, 0x20);
  crtc(0x0D, 0x00);
  EXPECT_EQ(render().at(0, 0), kBlue) << "before the retrace";
  while (!(inportb(0x3DA) & 8)) {
  }
  render();
  EXPECT_EQ(frame.at(0, 0), kRed);
  EXPECT_EQ(frame.at(319, 199), kYellow);
}

// --- VGA mode 13h ---

TEST_F(VideoTest, ChainedMode13hIsLinear) {
  set_mode(0x13);
  pokeb(0xA000, 0, 1);
  // 321 is 320 + 1: row 1, column 1.
  pokeb(0xA000, 321, 4);
  pokeb(0xA000, 63999, 15);
  render();
  EXPECT_EQ(frame.at(0, 0), kBlue);
  EXPECT_EQ(frame.at(1, 1), kRed);
  EXPECT_EQ(frame.at(319, 199), kWhite);
  EXPECT_EQ(frame.at(1, 0), kBlack);
  EXPECT_EQ(peekb(0xA000, 321), 4);
}

struct UnchainedTest : VideoTest {
  void SetUp() override {
    set_mode(0x13);
    // Switches off the chaining of the four planes, while the graphics mode register keeps 256
    // colours with write mode 0. The two CRTC registers set the display to count single bytes, so
    // a row spans 80 addresses.
    seq(4, 0x06);
    gc(5, 0x40);
    crtc(0x14, 0x00);
    crtc(0x17, 0xE3);
  }
  void put_pixel(int x, int y, u8 color, u16 page = 0) {
    // The low two bits of x pick the plane and the rest the address: (317, 100) is plane 1 at 8000
    // + 79. The map mask is left on that plane, so code that writes several planes afterwards must
    // set it again.
    seq(2, u8(1 << (x & 3)));
    pokeb(0xA000, u16(page + y * 80 + x / 4), color);
  }
};

TEST_F(UnchainedTest, MapMaskSelectsThePlaneOfEachPixel) {
  struct Case {
    int x, y;
    u8 color;
  };
  const Case cases[] = {{0, 0, 40}, {1, 0, 44}, {2, 0, 48}, {3, 0, 52}, {4, 0, 32},
                        {317, 100, 15}, {319, 199, 9}};
  for (const Case& c : cases) put_pixel(c.x, c.y, c.color);
  render();
  const u32 expected[] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, kWhite, kLightBlue};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(frame.at(cases[i].x, cases[i].y), expected[i]) << cases[i].x;
  EXPECT_EQ(frame.at(5, 0), kBlack);
  seq(2, 0x0F);  // one byte to all four planes: four pixels
  pokeb(0xA000, 80 * 10 + 2, 12);
  render();
  for (int x = 8; x < 12; ++x) EXPECT_EQ(frame.at(x, 10), kLightRed);
  EXPECT_EQ(frame.at(12, 10), kBlack);
}

TEST_F(UnchainedTest, LatchCopyMovesFourPixels) {
  for (int x = 0; x < 4; ++x) put_pixel(x, 0, u8(100 + x));
  seq(2, 0x0F);
  // Write mode 1 with 256 colours kept. One read loads the latches from the four planes and one
  // write stores them, moving pixels 0 to 3 to address 50 * 80 + 10, where x is 40.
  gc(5, 0x41);
  (void)peekb(0xA000, 0);
  pokeb(0xA000, 80 * 50 + 10, 0);
  gc(5, 0x40);
  render();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(frame.at(40 + x, 50), frame.at(x, 0)) << x;
  for (int p = 0; p < 4; ++p) EXPECT_EQ(video.plane_byte(p, 80 * 50 + 10), 100 + p);
}

TEST_F(UnchainedTest, PageFlipTakesEffectAtTheNextRetrace) {
  put_pixel(7, 3, 4);
  // The same position on the page at 4000h, in another colour, so the pixel tells which page is
  // shown.
  put_pixel(7, 3, 2, 0x4000);
  next_retrace();
  while (inportb(0x3DA) & 8) {
  }
  crtc(0x0C, 0x40);
  crtc(0x0D, 0x00);
  EXPECT_EQ(render().at(7, 3), kRed);
  while (!(inportb(0x3DA) & 8)) {
  }
  EXPECT_EQ(video.display_start(), 0x4000);
  EXPECT_EQ(render().at(7, 3), kGreen);
}

TEST_F(VideoTest, Mode13hLoadsTheStandardPalette) {
  set_mode(0x13);
  struct Case {
    int index;
    std::array<u8, 3> rgb;
  };
  // DAC levels run from 0 to 63. Level 42 appears as (42 << 2) | (42 >> 4) = 170, the AAh of the
  // dark colours above.
  const Case cases[] = {{0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},   {8, {21, 21, 21}},
                        {15, {63, 63, 63}},  {16, {0, 0, 0}},     {23, {24, 24, 24}}, {31, {63, 63, 63}},
                        {32, {0, 0, 63}},    {36, {63, 0, 63}},   {40, {63, 0, 0}},   {44, {63, 63, 0}},
                        {48, {0, 63, 0}},    {52, {0, 63, 63}},   {56, {31, 31, 63}}, {104, {0, 0, 28}},
                        {176, {0, 0, 16}},   {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(video.dac(c.index), c.rgb) << c.index;
}

TEST_F(VideoTest, DacEntriesWrittenThroughThePortsShowInTheFrame) {
  set_mode(0x13);
  for (int i = 0; i < 256; ++i) pokeb(0xA000, u16(i), u8(i));
  // The index is set once; the DAC moves to the next entry by itself after each third byte. The
  // three components follow different formulas, so a swapped order would show.
  outportb(0x3C8, 0);
  for (int i = 0; i < 256; ++i) {
    outportb(0x3C9, u8(i & 63));
    outportb(0x3C9, u8((i >> 2) & 63));
    outportb(0x3C9, u8(63 - (i & 63)));
  }
  render();
  auto scale = [](int v) { return u32((v << 2) | (v >> 4)); };  // 6 bits to 8
  for (int i = 0; i < 256; ++i) {
    u32 want = scale(i & 63) << 16 | scale((i >> 2) & 63) << 8 | scale(63 - (i & 63));
    ASSERT_EQ(frame.at(i, 0), want) << i;
  }
  EXPECT_EQ(dac_to_8bit(63), 255);
  EXPECT_EQ(dac_to_8bit(32), 130);

  // Port 3C7h sets the entry to read. Three reads return entry 200 and the fourth is already the
  // red of entry 201.
  outportb(0x3C7, 200);  // read back with auto-increment
  EXPECT_EQ(inportb(0x3C9), 200 & 63);
  EXPECT_EQ(inportb(0x3C9), (200 >> 2) & 63);
  EXPECT_EQ(inportb(0x3C9), 63 - (200 & 63));
  EXPECT_EQ(inportb(0x3C9), 201 & 63);
  EXPECT_EQ(inportb(0x3C7) & 3, 3);
}

TEST_F(VideoTest, BiosDacFunctions) {
  set_mode(0x13);
  // BX names the entry, DH holds red, CH green and CL blue. Function 1015h returns them in the
  // same registers.
  bios(0x1010, 0x0005, 0x0A0B, 0x0C00);  // entry 5 = (12, 10, 11)
  EXPECT_EQ(video.dac(5), (std::array<u8, 3>{12, 10, 11}));
  bios(0x1015, 0x0005);
  EXPECT_EQ(last.dh(), 12);
  EXPECT_EQ(last.ch(), 10);
  EXPECT_EQ(last.cl(), 11);
  const u8 table[6] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) pokeb(0x2000, u16(i), table[i]);
  // Function 1012h loads CX entries, starting at BX, from the table at ES:DX. The registers are
  // filled by hand because bios() does not set ES. Two entries from 254 end exactly at the last
  // one, 255.
  Regs r;
  r.ax = 0x1012;
  r.bx = 254;
  r.cx = 2;
  r.es = 0x2000;
  r.dx = 0;
  int86(0x10, r);
  EXPECT_EQ(video.dac(254), (std::array<u8, 3>{1, 2, 3}));
  EXPECT_EQ(video.dac(255), (std::array<u8, 3>{4, 5, 6}));
}

}  // namespace
}  // namespace pc

/*
 * Checks windows, text printing, font colours and line input by reading back the pixels they leave
 * on an emulated VGA screen. The WinTest fixture installs hand-made shape tables in which the
 * colour of a shape tells which character or frame piece it is, so a pixel can be turned back into
 * a letter and a whole frame compared as text. A window is laid out by defwin before drawwin or
 * the title functions use it, and the layout tests check that step alone, without a machine. Input
 * calls wait for keys, so a test types them beforehand or schedules them to arrive during the
 * wait.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/gr.h"
#include "game/grasm.h"
#include "game/grl.h"
#include "game/keyboard.h"
#include "game/shm.h"
#include "game/win.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/verdan.h"
#include "world/rman.h"

namespace rysa {
namespace {

// One shape of a hand-made table: every pixel one colour, or `marker` pixels of that colour
// in the top-left corner and clear (0) elsewhere.
struct TestShape {
  u8 w, h;
  u8 colour;
  u8 marker = 0;  // 0: solid
};

// A translated VGA table (linear or planar; solid shapes read the same either way).
u8* make_table(const std::vector<TestShape>& shapes) {
  // The table starts with 4 bytes per shape: the offset of its pixels from the start of the table,
  // low byte first, then width and height. The pixels follow, one byte each. In a font of 128
  // shapes of 8 by 8, shape 0 starts at 512 and shape 1 at 576, stored as 40h, 02h. Offsets have
  // 16 bits, so the whole block must stay below 64 KB.
  std::vector<u8> block(4 * shapes.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const TestShape& s = shapes[i];
    u16 offset = u16(block.size());
    block[4 * i] = u8(offset);
    block[4 * i + 1] = u8(offset >> 8);
    block[4 * i + 2] = s.w;
    block[4 * i + 3] = s.h;
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        bool lit = s.marker == 0 || (x < s.marker && y < s.marker);
        block.push_back(lit ? s.colour : 0);
      }
  }
  // The block comes from dos_alloc and must go back through dos_free, which the fixture's
  // destructor does for installed tables.
  u8* table = static_cast<u8*>(pc::dos_alloc(u32(block.size() + 16)));
  std::memcpy(table, block.data(), block.size());
  return table;
}

// Fonts: character c of font 1 leaves a 2x2 mark of colour c, of font 2 colour c | 80h.
// Frame pieces: solid, colour 40h + index; edges along a side are 16 long, the rest 8 by 8.
constexpr u8 kPieceColour = 0x40;
// The position of a letter is the number of its piece, so colour 44h is piece 4 and reads as T. In
// the thin set piece 0 shares the dot with a cleared pixel, so a picture can't tell the two apart.
constexpr const char* kWideLetters = "LRabTcBdv|^+->UD";
constexpr const char* kThinLetters = ".aTbLRcBd#";

struct WinTest : ::testing::Test {
  // As a member, the machine exists before the constructor body allocates tables and is still
  // there while the destructor body frees them.
  pc::Machine m;

  WinTest() {
    x_ourmode = kModeVga;
    gr_init();
    // The tables are globals that outlive a fixture, so each test starts by emptying them.
    for (int t = 0; t < kShapeTables; ++t) {
      shm_want[t] = 0;
      shm_tbladdr[t] = nullptr;
      shm_flags[t] = 0;
    }
    std::vector<TestShape> font1, font2;
    // Bit 7 tells the fonts apart in a pixel: A is 41h in font 1 and C1h in font 2. The widths 8
    // and 6 match the distance at which wprint sets the characters of each font.
    for (int c = 0; c < 128; ++c) {
      font1.push_back({8, 8, u8(c), 2});
      font2.push_back({6, 8, u8(c | 0x80), 2});
    }
    install(1, make_table(font1));
    install(2, make_table(font2));

    // Table 3 holds the pieces of the 16-pixel frame and table 7 those of the 8-pixel frame.
    std::vector<TestShape> wide;
    for (int k = 0; k < 16; ++k) {
      bool horizontal = k == 4 || k == 6 || k == 12;  // top, bottom, pane divider
      bool vertical = k == 0 || k == 1 || k == 9;     // left, right, divider
      wide.push_back({u8(horizontal ? 16 : 8), u8(vertical ? 16 : 8), u8(kPieceColour + k)});
    }
    install(3, make_table(wide));
    std::vector<TestShape> thin;
    for (int k = 0; k < 10; ++k) thin.push_back({8, 8, u8(kPieceColour + k)});
    install(7, make_table(thin));
    cursorchar = 0;
  }
  ~WinTest() override {
    for (int t = 0; t < kShapeTables; ++t) {
      // Neither an empty entry nor LOST may be passed to dos_free.
      if (shm_tbladdr[t] != nullptr && shm_tbladdr[t] != LOST) pc::dos_free(shm_tbladdr[t]);
      shm_tbladdr[t] = nullptr;
      shm_want[t] = 0;
    }
  }

  // Hands the block over to the table list. A block already installed there is not freed, so a
  // test that replaces one frees the old one first, as the raw font test does.
  void install(int table, u8* block) {
    shm_tbladdr[table] = block;
    shm_want[table] = 1;
  }

  // Four neighbouring pixels share one address, one in each plane, and a row takes 320 / 4 = 80
  // bytes. Pixel (17, 40) is in plane 1 at 40 * 80 + 4 = 3204, counted from drawofs, the page
  // being drawn.
  u8 pixel(int x, int y) { return m.video().plane_byte(x & 3, u16(y * 80 + x / 4 + drawofs)); }

  // The frame as letters, one for the top-left pixel of each 8 by 8 cell of the window.
  std::vector<std::string> frame_picture(const wintype& w, const char* letters) {
    // A piece 16 long gives its letter twice. A last row less than 8 high still counts: a window
    // 44 high is sampled at 0, 8 and so on up to 40, which gives 6 rows. A question mark stands
    // for a colour that belongs to no piece.
    std::vector<std::string> rows;
    for (int y = 0; y < w.whole.height; y += 8) {
      std::string row;
      for (int x = 0; x < w.whole.width; x += 8) {
        u8 c = pixel(w.whole.x + x, w.whole.y + y);
        int piece = c - kPieceColour;
        if (c == 0)
          row += '.';
        else if (piece >= 0 && piece < int(std::strlen(letters)))
          row += letters[piece];
        else
          row += '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  // The mark left in each character cell along a line, as the character it belongs to.
  std::string marks(const vptype& vp, int x, int y, int pitch, int cells) {
    // An underscore means nothing was drawn there, while a printed space leaves its own mark and
    // reads as a space. This works on a background of 0 only, since another colour would be taken
    // for a character. x and y count from the viewport's corner, without its origin.
    std::string s;
    for (int i = 0; i < cells; ++i) {
      u8 c = pixel(vp.x + x + pitch * i, vp.y + y);
      s += c == 0 ? '_' : char(c & 0x7F);
    }
    return s;
  }

  // Emulated time has to pass between the events, so each key is held for 5 ms and released for 5
  // ms. Keys sent before an input call wait there until it reads them.
  void type(const std::vector<pc::Key>& keys) {
    for (pc::Key k : keys) {
      m.keyboard().host_key(k, true);
      m.idle(pc::ticks_from_ms(5));
      m.keyboard().host_key(k, false);
      m.idle(pc::ticks_from_ms(5));
    }
  }
  // One character can take several key events, which are sent in the order keys_for_char gives
  // them.
  void type(const std::string& text) {
    for (char c : text)
      for (auto [k, down] : pc::keys_for_char(c)) {
        m.keyboard().host_key(k, down);
        m.idle(pc::ticks_from_ms(5));
      }
  }

  // The low word of the BIOS tick count at 0040:006C.
  u16 ticks() { return pc::peek(0x40, 0x6C); }
  // Waits for the start of a clock tick and returns its length in timer clocks.
  pc::Ticks sync_to_tick() {
    // The first loop finds the edge of a tick and the second times the one that follows. The
    // function returns just after an edge, so a caller that reads the time next has the start of a
    // tick.
    u16 t = ticks();
    while (ticks() == t) {
    }
    pc::Ticks start = m.now();
    t = ticks();
    while (ticks() == t) {
    }
    return m.now() - start;
  }
};

// The origin and backcolor stay as vptype sets them up; a test that depends on other values fills
// them in.
vptype make_vp(s16 x, s16 y, s16 w, s16 h) {
  vptype vp;
  vp.x = x;
  vp.y = y;
  vp.width = w;
  vp.height = h;
  vp.textcolor = 1;
  return vp;
}

// --- layout ---

struct VpBox {
  s16 x, y, width, height, background;
};

void expect_vp(const vptype& vp, const VpBox& box, const char* which) {
  SCOPED_TRACE(which);
  EXPECT_EQ(vp.x, box.x);
  EXPECT_EQ(vp.y, box.y);
  EXPECT_EQ(vp.width, box.width);
  EXPECT_EQ(vp.height, box.height);
  EXPECT_EQ(vp.backcolor, box.background);
  EXPECT_EQ(vp.textcolor, 1);
  EXPECT_EQ(vp.originx, 0);
  EXPECT_EQ(vp.originy, 0);
}

TEST(WinLayout, DefwinPlacesTheFourViewports) {
  struct Case {
    const char* name;
    s16 x, y, xs, ys, xl, yl, flags;
    VpBox whole, inner, upper, lower;
  };
  // In the second case the window is 12 * 16 + 16 = 208 wide and 8 * 16 + 28 = 156 high. The inner
  // area starts after an 8-pixel edge, a pane of 64 and an 8-pixel divider: 8 + 8 + 64 + 8 = 88.
  // The upper pane is 2 * 16 + 5 = 37 high, the lower one starts 6 further down at 16 + 37 + 6 =
  // 59, and its 85 lines complete the 128 of the inner height.
  const Case cases[] = {
      {"16-pixel frame, no panes", 2, 10, 5, 4, 0, 0, 0,
       {16, 10, 96, 92, 0}, {24, 26, 80, 64, 0}, {24, 26, 0, 5, 8}, {24, 37, 0, 53, 8}},
      {"16-pixel frame, panes 4 wide, upper 2 high", 1, 0, 12, 8, 4, 2, 1,
       {8, 0, 208, 156, 0}, {88, 16, 120, 128, 0}, {16, 16, 64, 37, 8}, {16, 59, 64, 85, 8}},
      {"16-pixel frame, one undivided pane", 0, 30, 10, 6, 3, 0, 0,
       {0, 30, 176, 124, 0}, {64, 46, 104, 96, 0}, {8, 46, 48, 5, 8}, {8, 57, 48, 85, 8}},
      {"8-pixel frame", 4, 20, 3, 2, 0, 0, 2,
       {32, 20, 64, 48, 0}, {40, 28, 48, 32, 0}, {40, 36, 0, 5, 8}, {40, 47, 0, 21, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wintype w;
    // Values that differ from the defaults, so that expect_vp sees whether defwin resets them
    // itself.
    for (vptype* vp : {&w.whole, &w.inner, &w.upper, &w.lower}) {
      vp->originx = 33;
      vp->originy = -7;
      vp->textcolor = 5;
    }
    defwin(&w, c.x, c.y, c.xs, c.ys, c.xl, c.yl, c.flags);
    EXPECT_EQ(w.flags, c.flags);
    EXPECT_EQ(w.x, c.x);
    EXPECT_EQ(w.xpix, 8 * c.x);
    EXPECT_EQ(w.y, c.y);
    EXPECT_EQ(w.width, c.xs);
    EXPECT_EQ(w.widthpix, 16 * c.xs);
    EXPECT_EQ(w.height, c.ys);
    EXPECT_EQ(w.heightpix, 16 * c.ys);
    EXPECT_EQ(w.panew, c.xl);
    EXPECT_EQ(w.panewpix, 16 * c.xl);
    EXPECT_EQ(w.upperh, c.yl);
    EXPECT_EQ(w.upperhpix, 16 * c.yl);
    expect_vp(w.whole, c.whole, "whole");
    expect_vp(w.inner, c.inner, "inner");
    expect_vp(w.upper, c.upper, "upper pane");
    expect_vp(w.lower, c.lower, "lower pane");
  }
}

TEST(WinLayout, InitvpKeepsPlaceAndSize) {
  vptype vp = make_vp(40, 50, 64, 32);
  vp.originx = 9;
  vp.originy = 9;
  vp.textcolor = 12;
  initvp(&vp, -1);
  EXPECT_EQ(vp.x, 40);
  EXPECT_EQ(vp.y, 50);
  EXPECT_EQ(vp.width, 64);
  EXPECT_EQ(vp.height, 32);
  EXPECT_EQ(vp.originx, 0);
  EXPECT_EQ(vp.originy, 0);
  EXPECT_EQ(vp.textcolor, 1);
  EXPECT_EQ(vp.backcolor, -1);
}

// --- frames ---

struct FrameCase {
  // The size is in 16-pixel units as for defwin, and the picture has one string for each 8 pixel
  // rows of the window.
  const char* name;
  s16 xs, ys, xl, yl, flags;
  std::vector<std::string> picture;
};

TEST_F(WinTest, DrawwinPutsEveryPieceInPlace) {
  // 16-pixel pieces: L left, R right, a b c d corners, T top, B bottom, | divider, ^ v its
  // joins, - pane divider, > its left join, + crossing, U D arrows. 8-pixel: # background.
  const FrameCase cases[] = {
      {"16-pixel, no panes", 2, 1, 0, 0, 0,
       {"aTTTTb",
        "......",
        "L....R",
        "L....R",
        "cBBBBd",
        "......"}},
      {"16-pixel, one pane", 3, 2, 1, 0, 0,
       {"aTT^.TTb",
        "........",
        "L..|...R",
        "L..|...R",
        "L..|...R",
        "L..|...R",
        "cBBv.BBd",
        "........"}},
      {"16-pixel, two panes and arrows", 3, 4, 1, 1, 1,
       {"aTT^.TTb",
        "........",
        "L..|...R",
        "L..|...R",
        ">--+...U",
        ".......R",
        "L..|...D",
        "L..|...R",
        "L..|...R",
        "L..|...R",
        "cBBv.BBd",
        "........"}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears to 0, which reads as a dot, so that no piece of the frame before is counted. The
    // third picture comes from a window 3 * 16 + 16 = 64 wide and 4 * 16 + 28 = 92 high: 8 letters
    // by 12 rows.
    clrvp(&mainvp, 0);
    wintype w;
    defwin(&w, 2, 10, c.xs, c.ys, c.xl, c.yl, c.flags);
    drawwin(&w);
    EXPECT_EQ(frame_picture(w, kWideLetters), c.picture);
  }
}

TEST_F(WinTest, DrawwinThinFrameTilesTheInnerAreaWithoutPanesOrArrows) {
  // Flag 2 selects the thin frame, and 3 asks for arrows as well, which must not appear. With a
  // pane of 16 pixels the inner area starts at 8 + 16 + 8 = 32, the fifth letter, and has 48 - 16
  // - 8 = 24 pixels left, so three background tiles follow three empty cells.
  const FrameCase cases[] = {
      {"8-pixel", 2, 1, 0, 0, 2,
       {"aTTTTb",
        "L####R",
        "L####R",
        "cBBBBd"}},
      {"8-pixel ignores arrows and panes", 3, 1, 1, 1, 3,
       {"aTTTTTTb",
        "L...###R",
        "L...###R",
        "cBBBBBBd"}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    clrvp(&mainvp, 0);
    wintype w;
    defwin(&w, 1, 4, c.xs, c.ys, c.xl, c.yl, c.flags);
    drawwin(&w);
    EXPECT_EQ(frame_picture(w, kThinLetters), c.picture);
  }
}

TEST_F(WinTest, DrawwinClearsOnlyTheWindowAndUndrawwinClearsItAgain) {
  // Colour 5 surrounds the window, so the pixels just outside its four sides show whether clearing
  // went too far.
  clrvp(&mainvp, 5);
  wintype w;
  defwin(&w, 4, 20, 2, 1, 0, 0, 0);
  w.whole.backcolor = 0x103;  // only the low byte counts
  drawwin(&w);
  EXPECT_EQ(pixel(w.whole.x + 8, w.whole.y + 8), 3);  // inside the frame's top, no piece there
  EXPECT_EQ(pixel(w.whole.x + 20, w.whole.y + 30), 3);
  EXPECT_EQ(pixel(w.whole.x, w.whole.y), kPieceColour + 2);
  EXPECT_EQ(pixel(w.whole.x - 1, w.whole.y), 5);
  EXPECT_EQ(pixel(w.whole.x + w.whole.width, w.whole.y), 5);
  EXPECT_EQ(pixel(w.whole.x, w.whole.y + w.whole.height), 5);
  EXPECT_EQ(pixel(w.whole.x, w.whole.y - 1), 5);

  undrawwin(&w);
  for (int y = 0; y < w.whole.height; y += 4)
    for (int x = 0; x < w.whole.width; x += 4) ASSERT_EQ(pixel(w.whole.x + x, w.whole.y + y), 3);
  EXPECT_EQ(pixel(w.whole.x - 1, w.whole.y), 5);
}

// --- text ---

TEST_F(WinTest, WprintSpacesCharactersByFont) {
  struct Case {
    const char* name;
    s16 font;
    const char* text;
    int pitch;
    std::string expected;
  };
  // The pitch follows from the font, 8 for font 1 and 6 for font 2. C1h and E2h lose bit 7 and
  // print as 41h and 62h, A and b. The trailing underscore checks that nothing is drawn after the
  // text.
  const Case cases[] = {
      {"font 1", 1, "AB c", 8, "AB c_"},
      {"font 2", 2, "AB c", 6, "AB c_"},
      {"high bit dropped", 1, "\xC1\xE2", 8, "Ab_"},
      {"font 3 prints nothing", 3, "AB", 8, "___"},
      {"font 0 prints nothing", 0, "AB", 6, "___"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clrvp(&mainvp, 0);
    vptype vp = make_vp(32, 40, 128, 32);
    wprint(&vp, 4, 3, c.font, c.text);
    EXPECT_EQ(marks(vp, 4, 3, c.pitch, int(c.expected.size())), c.expected);
    // marks drops bit 7, so the font itself has to be checked on a raw pixel.
    if (c.font == 2) {
      EXPECT_EQ(pixel(vp.x + 4, vp.y + 3), 'A' | 0x80);
    }
  }
}

TEST_F(WinTest, WprintSubtractsTheOrigin) {
  vptype vp = make_vp(32, 40, 128, 32);
  vp.originx = 16;
  vp.originy = 2;
  // The text goes to 20 - 16 = 4 and 10 - 2 = 8 inside the viewport, and the place without the
  // shift must stay empty.
  wprint(&vp, 20, 10, 1, "Z");
  EXPECT_EQ(pixel(32 + 4, 40 + 8), 'Z');
  EXPECT_EQ(pixel(32 + 20, 40 + 10), 0);
}

// A text of any length, printed directly or as a text placed on the board, shows its start
// and stops at the viewport's edge: no later character lands on an earlier cell.
TEST_F(WinTest, WprintOfAnyLengthShowsItsStart) {
  struct Case {
    std::size_t length;
    bool board_text;
  };
  initobjinfo();
  vptype vp = make_vp(32, 40, 128, 32);
  vptype* const kept_gamevp = gamevp;
  // Board texts are drawn through gamevp, so pointing it at the local viewport gives both ways of
  // printing the same target.
  gamevp = &vp;
  for (const Case& c : {Case{8200, false}, Case{40000, false}, Case{65535, false},
                        Case{8200, true}, Case{65535, true}}) {
    SCOPED_TRACE(::testing::Message() << c.length << (c.board_text ? " as a board text" : ""));
    std::string text(c.length, 'B');
    text[0] = 'A';
    // In 16 bits, 8192 characters of 8 pixels come to 65536, which is 0 again. If drawing went on
    // that far, the characters at these multiples of 8192 would land on the first cell, and a Z
    // would replace the A.
    for (std::size_t at : {8192u, 16384u, 32768u, 49152u})
      if (at < c.length) text[at] = 'Z';
    const auto print = [&](const std::string& t) {
      clrvp(&mainvp, 0);
      if (!c.board_text) return wprint(&vp, 4, 3, 1, t.c_str());
      initobjs();
      const s16 o = addobj(TEXT8, 4, 3);
      // The object borrows the caller's string for this one draw, and the pointer is taken out
      // again straight after it.
      objs[o].text = const_cast<char*>(t.c_str());
      sendmsg(o, MSG_DRAW, 0);
      objs[o].text = nullptr;
    };
    print("ABBB");
    const std::string start = marks(vp, 4, 3, 8, 4);
    // Without this check, two blank screens would compare equal and the test would pass with
    // nothing printed.
    ASSERT_NE(start, "____");
    print(text);
    EXPECT_EQ(marks(vp, 4, 3, 8, 4), start);
  }
  gamevp = kept_gamevp;
}

TEST_F(WinTest, TitlesGoIntoTheFrame) {
  wintype w;
  defwin(&w, 2, 10, 6, 4, 2, 1, 0);  // widthpix 96, panewpix 32, heightpix 64
  titlewin(&w, "ABC");
  // The pane covers pixels 8 to 39 of the window, with its middle at 32 / 2 + 8 = 24. Going back 3
  // pixels per character, half the pitch of font 2, centres the title there.
  titletop(&w, "DE");
  titlebot(&w, "FG");
  // titlewin: (96 + 32) / 2 + 16 - 4 * 3 = 68; the others: 32 / 2 + 8 - 3 * 2 = 18.
  EXPECT_EQ(marks(w.whole, 68, 4, 8, 4), "ABC_");
  EXPECT_EQ(marks(w.whole, 18, 5, 6, 3), "DE_");
  EXPECT_EQ(marks(w.whole, 18, 64 + 19, 6, 3), "FG_");
  EXPECT_EQ(pixel(w.whole.x + 18, w.whole.y + 5), 'D' | 0x80);
}

// --- colours ---

struct ColourCase {
  const char* name;
  u8 mode;
  s16 colour, background;
  s16 text, shade, stored_background;
};

// The stored text colour is the size of the given one, reduced to 0 to 7, plus 8: -5 becomes 13.
// The map turns the font's pixel values 0 to 3 into clear, text, shade and background. The shade
// equals the text colour except for 8, where it is black. EGA also reduces the background to three
// bits, so 3 on 25h gives the map 16, 11, 11, 5. A background of -1 stays -1 and maps to clear.
TEST_F(WinTest, FontcolorBrightensTextAndReducesEgaBackground) {
  const ColourCase cases[] = {
      {"VGA 3", kModeVga, 3, 0, 11, 11, 0},
      {"VGA 0 is dark grey on black", kModeVga, 0, 0, 8, 0, 0},
      {"VGA negative", kModeVga, -5, 2, 13, 13, 2},
      {"VGA 7 transparent back", kModeVga, 7, -1, 15, 15, -1},
      {"VGA keeps a wide background", kModeVga, 1, 0x25, 9, 9, 0x25},
      {"VGA stored 8 keeps the black shade", kModeVga, 8, 0, 8, 0, 0},
      {"EGA 3", kModeEga, 3, 0x25, 11, 11, 5},
      {"EGA 0", kModeEga, 0, 0, 8, 0, 0},
      {"EGA transparent back", kModeEga, 4, -1, 12, 12, -1},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Changing the mode variable is enough here, since only the colour map is looked at and
    // nothing is drawn. The fixture sets it back to VGA for the next test.
    x_ourmode = c.mode;
    vptype vp = make_vp(0, 0, 64, 64);
    fontcolor(&vp, c.colour, c.background);
    EXPECT_EQ(vp.textcolor, c.text);
    EXPECT_EQ(vp.backcolor, c.stored_background);
    EXPECT_EQ(curhi, c.text);
    EXPECT_EQ(curback, c.stored_background);
    u16 clear = c.mode == kModeEga ? 16 : 255;
    EXPECT_EQ(cmtab[kMapFont][0], clear);
    EXPECT_EQ(cmtab[kMapFont][1], c.text);
    EXPECT_EQ(cmtab[kMapFont][2], c.shade);
    EXPECT_EQ(cmtab[kMapFont][3], c.stored_background == -1 ? clear : u16(c.stored_background));
  }
}

// Colour 0 is the case that could go wrong: it is stored as 8, and a second call with 8 must again
// give black as the shade, not dark grey.
TEST_F(WinTest, FontcolorAgainWithTheStoredColoursBuildsTheSameMap) {
  for (s16 colour = 0; colour < 8; ++colour) {
    SCOPED_TRACE(colour);
    vptype vp = make_vp(0, 0, 64, 64);
    fontcolor(&vp, colour, 0);
    std::array<u16, 4> first = {cmtab[kMapFont][0], cmtab[kMapFont][1], cmtab[kMapFont][2],
                                cmtab[kMapFont][3]};
    fontcolor(&vp, vp.textcolor, vp.backcolor);
    EXPECT_EQ(first, (std::array<u16, 4>{cmtab[kMapFont][0], cmtab[kMapFont][1],
                                         cmtab[kMapFont][2], cmtab[kMapFont][3]}));
  }
}

TEST_F(WinTest, FontcolorInCgaKeepsTheNegatedColour) {
  x_ourmode = kModeCga;
  vptype vp = make_vp(0, 0, 64, 64);
  // In CGA the map is indexed by a whole byte of four 2-bit pixels. E4h is 3, 2, 1, 0 from left to
  // right. The high byte of the entry masks the pixels to draw, and FCh leaves out the last. The
  // low byte has their colours, with 1Ch being 0, 1, 3, 0.
  fontcolor(&vp, 3, 0);
  EXPECT_EQ(vp.textcolor, -3);
  EXPECT_EQ(curhi, -3);
  EXPECT_EQ(vp.backcolor, 0);
  // Pixel values 1, 2 and 3 of a font byte become colours 3, 1 and 0; 0 is not drawn.
  EXPECT_EQ(cmtab[kMapFont][0xE4], 0xFC00 | 0x1C);
  fontcolor(&vp, 3, -1);
  EXPECT_EQ(cmtab[kMapFont][0xE4], 0x3C00 | 0x28);  // 1 and 2 both 2; 0 and 3 not drawn
}

TEST_F(WinTest, WprintInRawFontUsesTheViewportColoursOnce) {
  // A raw-colour font: 'A' is the pixel values 0, 1, 2, 3 in a row.
  pc::dos_free(shm_tbladdr[1]);
  // Fonts are looked up by character code, so the table needs 66 entries to reach A, which is 65.
  // They all point to the same 4 by 1 shape right behind the headers, at 264, stored as 08h, 01h.
  std::vector<u8> block(4 * 66);
  for (int c = 0; c < 66; ++c) {
    block[4 * c] = u8(4 * 66);
    block[4 * c + 1] = u8((4 * 66) >> 8);
    block[4 * c + 2] = 4;
    block[4 * c + 3] = 1;
  }
  for (u8 v : {0, 1, 2, 3}) block.push_back(v);
  u8* table = static_cast<u8*>(pc::dos_alloc(u32(block.size() + 16)));
  std::memcpy(table, block.data(), block.size());
  install(1, table);
  // This flag makes the table a raw-colour font: its pixels are sent through the colour map
  // instead of being drawn as they are.
  shm_flags[1] = 1;

  // A background of 200 occurs in none of the colours used, so a pixel still holding it was not
  // drawn.
  clrvp(&mainvp, 200);
  vptype vp = make_vp(16, 16, 64, 16);
  vp.textcolor = 3;
  vp.backcolor = 6;
  wprint(&vp, 0, 0, 1, "A");
  EXPECT_EQ(pixel(16, 16), 200);
  EXPECT_EQ(pixel(17, 16), 11);
  EXPECT_EQ(pixel(18, 16), 11);
  EXPECT_EQ(pixel(19, 16), 6);
  EXPECT_EQ(vp.textcolor, 11);

  // Another viewport's colours rebuild the map; coming back rebuilds it for this one.
  vptype other = make_vp(16, 40, 64, 16);
  other.textcolor = 0;
  other.backcolor = -1;
  wprint(&other, 0, 0, 1, "A");
  EXPECT_EQ(pixel(17, 40), 8);
  EXPECT_EQ(pixel(18, 40), 0);
  EXPECT_EQ(pixel(19, 40), 200);
  wprint(&vp, 8, 0, 1, "A");
  EXPECT_EQ(pixel(25, 16), 11);
  EXPECT_EQ(pixel(27, 16), 6);

  // With the colours the map was last built for, printing keeps the map as it stands.
  fntcolor(5, 5, 9);
  wprint(&vp, 16, 0, 1, "A");
  EXPECT_EQ(pixel(33, 16), 5);
  EXPECT_EQ(pixel(35, 16), 9);
  shm_flags[1] = 0;
}

// --- cursor and line input ---

TEST_F(WinTest, WgetkeyStepsTheCursorOncePerClockTick) {
  struct Case {
    u8 start;
    std::string frames;  // the cursor cell half way through each tick
    u8 last;
  };
  // The cursor runs through the characters 1 to 8 and then starts again at 1. From 6 it shows 7,
  // 8, 1, 2, 3, and cursorchar ends at 4, one past the last one seen.
  const Case cases[] = {
      {0, "_\x01\x02\x03\x04\x05", 6},
      {6, "_\x07\x08\x01\x02\x03", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.start));
    clrvp(&mainvp, 0);
    vptype vp = make_vp(40, 40, 80, 40);
    cursorchar = c.start;
    pc::Ticks tick = sync_to_tick();
    pc::Ticks start = m.now();
    std::string seen;
    for (std::size_t i = 0; i < c.frames.size(); ++i)
      m.scheduler().at(start + tick * i + tick / 2, [&] {
        u8 p = pixel(40 + 8, 40 + 4);
        seen += p == 0 ? '_' : char(p);
      });
    m.scheduler().at(start + tick * (c.frames.size() - 1) + tick / 2,
                     [this] { m.keyboard().host_key(pc::Key::K, true); });
    EXPECT_EQ(wgetkey(&vp, 8, 4, 1), 'k');
    m.keyboard().host_key(pc::Key::K, false);
    EXPECT_EQ(seen, c.frames);
    EXPECT_EQ(cursorchar, c.last);
    EXPECT_EQ(pixel(40 + 8, 40 + 4), ' ');  // the cursor is blanked
    // The key comes in the middle of the last tick, and a quarter of a tick beyond its end is
    // allowed for the return.
    EXPECT_LT(m.now() - start, tick * c.frames.size() + tick / 4);
  }
}

TEST_F(WinTest, WgetkeyReturnsAWaitingKeyAtOnce) {
  type("j");
  vptype vp = make_vp(40, 40, 80, 40);
  pc::Ticks start = m.now();
  EXPECT_EQ(wgetkey(&vp, 0, 0, 2), 'j');
  EXPECT_EQ(cursorchar, 0);
  EXPECT_LT(m.now() - start, pc::ticks_from_ms(5));
  // Even without a wait the cursor cell is blanked, here with the space of font 2.
  EXPECT_EQ(pixel(40, 40), ' ' | 0x80);
}

TEST_F(WinTest, WinputEditsTheDefaultText) {
  using pc::Key;
  struct Case {
    const char* name;
    const char* initial;
    s16 max;
    std::vector<Key> keys;
    u16 result;
    const char* text;
  };
  // The result is the key that ended the input, 13 for Enter or 27 for Escape. A character typed
  // first replaces the default, while another key first keeps it for editing. So Left, Left, Q
  // turns ABC into AB, A and then Aq.
  const Case cases[] = {
      {"typing replaces the default", "ABC", 10, {Key::X, Key::Enter}, 13, "x"},
      {"backspace first keeps the default", "ABC", 10, {Key::Backspace, Key::Q, Key::Enter}, 13,
       "ABq"},
      {"left deletes too", "ABC", 10, {Key::Left, Key::Left, Key::Q, Key::Enter}, 13, "Aq"},
      {"other keys end the fresh state", "AB", 10, {Key::F1, Key::C, Key::Enter}, 13, "ABc"},
      {"maximum length", "", 3, {Key::W, Key::X, Key::Y, Key::Z, Key::Enter}, 13, "wxy"},
      {"full default takes no more", "ABC", 3, {Key::Backspace, Key::D, Key::E, Key::Enter}, 13,
       "ABd"},
      {"escape keeps what was typed", "ABC", 10, {Key::X, Key::Y, Key::Escape}, 27, "xy"},
      {"escape at once keeps the default", "ABC", 10, {Key::Escape}, 27, "ABC"},
      {"backspace on empty text", "", 5, {Key::Backspace, Key::Backspace, Key::A, Key::Enter}, 13,
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<char, 16> buf;
    buf.fill('#');
    std::strcpy(buf.data(), c.initial);
    // The keys are queued before the call because winput runs until it reads Enter or Escape, so
    // each list has to end with one of them.
    type(c.keys);
    vptype vp = make_vp(40, 40, 160, 40);
    EXPECT_EQ(winput(&vp, 0, 0, 1, buf.data(), c.max), c.result);
    EXPECT_STREQ(buf.data(), c.text);
    // A key left over would be read by the next case as its first one.
    EXPECT_EQ(k_pressed(), 0);
  }
}

TEST_F(WinTest, WinputShowsTheEditOnScreen) {
  struct Case {
    const char* name;
    s16 font;
    int pitch;
    std::string typed;
    std::string screen;  // character cells from x, '_' untouched
  };
  // In the first case the three cells of ABC and one more are blanked before X is drawn, so four
  // cells are written and the fifth is not. After the backspace, Q takes the place of C and the
  // cursor cell behind it is left blank.
  const Case cases[] = {
      // The default is blanked with one cell more; the cursor cell after the text is blank.
      {"typed over the default", 1, 8, "X\r", "X   _"},
      {"backspace leaves the cell until the next key", 1, 8, "\bQ\r", "ABQ _"},
      {"escape", 2, 6, "\x1b", "ABC _"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clrvp(&mainvp, 0);
    char buf[16] = "ABC";
    type(c.typed);
    vptype vp = make_vp(40, 40, 160, 40);
    winput(&vp, 8, 4, c.font, buf, 10);
    EXPECT_EQ(marks(vp, 8, 4, c.pitch, 5), c.screen);
  }
}

// With a maximum of 3 the text and its end mark take 4 bytes, so the other 4 bytes of the buffer
// must still hold the fill.
TEST_F(WinTest, WinputNeedsNoRoomPastMaxPlusOne) {
  std::array<char, 8> buf;
  buf.fill('#');
  std::strcpy(buf.data(), "ABC");
  type("XYZ\r");
  vptype vp = make_vp(40, 40, 160, 40);
  EXPECT_EQ(winput(&vp, 0, 0, 1, buf.data(), 3), 13);
  EXPECT_STREQ(buf.data(), "XYZ");
  EXPECT_EQ(std::string(buf.data() + 4, 4), "####");
}

}  // namespace
}  // namespace rysa

// The adapter's change count, which hosts use to skip pictures that have not changed; text
// screens redrawn cell by cell, and graphics screens only when they changed, into a frame
// that already holds the last picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "pc/api.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {
namespace {

// gtest builds a new fixture, and with it a new machine, for each test, but the cases or steps
// inside one test share that machine. The tables hand the fixture to their lambdas as an argument,
// so a lambda can reach the helpers without capturing it.
struct Changes : ::testing::Test {
  Machine m;
  Video& video = m.video();

  void bios(u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    int86(0x10, r);
  }
  void crtc(u8 i, u8 v) {
    outportb(0x3D4, i);
    outportb(0x3D5, v);
  }
  // Idles in small steps of virtual time until the frame count has moved n times, so it returns
  // shortly after the last of those retraces.
  void retraces(int n) {
    for (int i = 0; i < n; ++i) {
      const std::uint64_t f = video.frames();
      while (video.frames() == f) m.idle(100);
    }
  }
};

TEST_F(Changes, CountMovesWithWhatChangesThePictureAndOnlyThen) {
  struct Case {
    const char* what;
    u8 mode;
    std::function<void(Changes&)> act;
    bool changes;
  };
  const Case cases[] = {
      {"a text cell", 3, [](Changes&) { poke(0xB800, 160, 0x1E41); }, true},
      {"a pixel", 0x13, [](Changes&) { pokeb(0xA000, 321, 9); }, true},
      {"a DAC entry", 0x13, [](Changes&) {
         // The entry number goes to 3C8h once, then red, green and blue go to 3C9h in that order.
         outportb(0x3C8, 7);
         for (u8 v : {1, 2, 3}) outportb(0x3C9, v);
       }, true},
      {"a palette register through the BIOS", 0x0D, [](Changes& t) { t.bios(0x1000, 0x0203); }, true},
      {"the cursor's place", 3, [](Changes& t) { t.crtc(0x0F, 81); }, true},
      {"a mode set", 3, [](Changes& t) { t.bios(0x0013); }, true},
      {"the cursor blinking", 3, [](Changes& t) { t.retraces(8); }, true},
      {"a blinking character's phase", 3, [](Changes& t) {
         t.bios(0x0100, 0, 0x2000);  // no cursor
         poke(0xB800, 0, 0x9F41);
         // Read after the cursor is hidden and the cell is written, so a rise over the next 16
         // retraces must come from the blink. The outer check alone would be met by the poke.
         const std::uint64_t before = t.video.picture_changes();
         t.retraces(16);
         EXPECT_GT(t.video.picture_changes(), before);
       }, true},
      {"reading the status and the memory", 0x0D, [](Changes&) {
         inportb(0x3DA);
         peekb(0xA000, 5);
       }, false},
      {"frames of a graphics mode", 0x13, [](Changes& t) { t.retraces(20); }, false},
      {"frames of text with the cursor hidden", 3, [](Changes& t) {
         // Hiding the cursor is itself a change, which is why this case expects one. The quiet
         // part is checked inside: after one retrace to settle, 40 more must leave the count where
         // it is.
         const std::uint64_t before = t.video.picture_changes();
         t.bios(0x0100, 0, 0x2000);
         EXPECT_GT(t.video.picture_changes(), before);
         t.retraces(1);
         const std::uint64_t hidden = t.video.picture_changes();
         t.retraces(40);
         EXPECT_EQ(t.video.picture_changes(), hidden);
       }, true},
      {"the cursor moved off the screen", 3, [](Changes& t) {
         t.crtc(0x0E, 0x10);  // 4096: past the 2000 cells shown
         t.retraces(1);
         const std::uint64_t off = t.video.picture_changes();
         // The blinking case above sees a change within 8 retraces, so 40 give a cursor outside
         // the screen ample time to move the count if its blink were still counted.
         t.retraces(40);
         EXPECT_EQ(t.video.picture_changes(), off);
       }, true},
  };
  for (const Case& c : cases) {
    // The mode set gives the case a known screen, and the retrace lets changes that wait for it be
    // counted before the starting value is read.
    bios(c.mode);
    retraces(1);
    const std::uint64_t before = video.picture_changes();
    c.act(*this);
    EXPECT_EQ(video.picture_changes() != before, c.changes) << c.what;
  }
}

TEST_F(Changes, NewStartAddressCountsAtTheRetraceThatShowsIt) {
  bios(0x0D);
  retraces(1);
  // Register 0Ch is the high byte of the start address, so this asks for 2000h. The count is read
  // after the write, so the rise that follows belongs to the retrace; later retraces bring no new
  // address and must add nothing.
  crtc(0x0C, 0x20);
  const std::uint64_t written = video.picture_changes();
  retraces(1);
  EXPECT_GT(video.picture_changes(), written);
  const std::uint64_t shown = video.picture_changes();
  retraces(3);
  EXPECT_EQ(video.picture_changes(), shown);
}

// After each step, a render into the frame kept from the step before draws exactly what a
// render into a new frame draws, and says in which rows it drew.
TEST_F(Changes, TextRedrawnIntoTheKeptFrameEqualsAFreshRender) {
  struct Step {
    const char* what;
    std::function<void(Changes&)> act;
  };
  const Step steps[] = {
      {"first picture", [](Changes&) {}},
      {"text in colours", [](Changes&) {
         // Attributes run from 1Fh to E6h and characters from 30h to 89h. From cell 97 on the
         // attribute is 80h or more, so those cells also blink.
         for (u16 i = 0; i < 200; ++i) poke(0xB800, u16(i * 2), u16((0x1F + i) << 8 | (0x30 + i % 90)));
       }},
      {"a blinking cell", [](Changes&) { poke(0xB800, 400, 0x8E2A); }},
      {"half a blink later", [](Changes& t) { t.retraces(16); }},
      {"the cursor moved", [](Changes& t) { t.bios(0x0200, 0, 0, 0x0304); }},
      {"the cursor blinked", [](Changes& t) { t.retraces(8); }},
      {"a block cursor", [](Changes& t) { t.bios(0x0100, 0, 0x0007); }},
      {"a text colour changed in the DAC", [](Changes& t) { t.bios(0x1010, 0x0001, 0x3F00, 0x2000); }},
      {"a palette register", [](Changes& t) { t.bios(0x1000, 0x3F04); }},
      {"blinking off: bright backgrounds", [](Changes& t) { t.bios(0x1003, 0x0000); }},
      {"another page shown", [](Changes& t) {
         // Offset 1000h is the first cell of page 1. The page is chosen by moving the start
         // address, which needs a retrace before the render can show it.
         poke(0xB800, 0x1000, 0x4F41);
         t.bios(0x0501);
         t.retraces(1);
       }},
      {"forty columns", [](Changes& t) {
         t.bios(0x0001);
         // Offset 82 is cell 41, which in forty columns is row 1, column 1.
         poke(0xB800, 82, 0x2E42);
       }},
      {"a graphics mode between", [](Changes& t) {
         t.bios(0x0013);
         pokeb(0xA000, 0, 4);
       }},
      {"back to text", [](Changes& t) {
         // The kept frame holds a graphics picture at this point, so none of its pixels can stand
         // in for text cells.
         t.bios(0x0003);
         poke(0xB800, 0, 0x0758);
       }},
  };
  Frame kept;
  for (const Step& s : steps) {
    s.act(*this);
    const Frame before = kept;
    video.render(kept);
    // Rows are compared only between pictures of one size. The first step, which starts from an
    // empty frame, and the switches between text and graphics sizes rely on the fresh render
    // below.
    if (before.width == kept.width && before.height == kept.height) {
      const size_t row = size_t(kept.width) * 3;
      for (int y = 0; y < kept.height; ++y) {
        const bool same = std::equal(kept.rgb.begin() + std::ptrdiff_t(y * row),
                                     kept.rgb.begin() + std::ptrdiff_t((y + 1) * row),
                                     before.rgb.begin() + std::ptrdiff_t(y * row));
        if (!same) {
          // A changed row must lie in the range from drawn_top up to but not including
          // drawn_bottom. The reverse is not asked: a row inside the range may come out the same.
          EXPECT_TRUE(y >= kept.drawn_top && y < kept.drawn_bottom) << s.what << ": row " << y;
        }
      }
    }
    Frame fresh;
    video.render(fresh);
    ASSERT_EQ(kept.width, fresh.width) << s.what;
    ASSERT_EQ(kept.height, fresh.height) << s.what;
    EXPECT_TRUE(kept.rgb == fresh.rgb) << s.what;
  }
}

// The same for 16- and 256-colour pictures, which are drawn again only when the settings or
// the memory on the screen changed; changes elsewhere draw nothing.
TEST_F(Changes, GraphicsRedrawnIntoTheKeptFrameEqualsAFreshRender) {
  struct Step {
    const char* what;
    std::function<void(Changes&)> act;
    bool draws;
  };
  auto seq = [](u8 i, u8 v) {
    outportb(0x3C4, i);
    outportb(0x3C5, v);
  };
  const Step steps[] = {
      {"first picture", [](Changes& t) {
         t.bios(0x0013);
         // The last offset written is 63994; the next value, 64001, still fits in 16 bits, so the
         // loop ends without wrapping.
         for (u16 i = 0; i < 64000; i += 7) pokeb(0xA000, i, u8(i));
       }, true},
      {"nothing", [](Changes&) {}, false},
      {"a pixel on the screen", [](Changes&) { pokeb(0xA000, 63999, 77); }, true},
      {"memory past the screen", [](Changes&) { pokeb(0xA000, 64000, 9); }, false},
      {"a DAC entry", [](Changes&) {
         // Entry 77 is the colour of the last pixel, written two steps earlier, so the new colour
         // is visible.
         outportb(0x3C8, 77);
         for (u8 v : {63, 0, 0}) outportb(0x3C9, v);
       }, true},
      {"the start address, at the next retrace", [](Changes& t) {
         // Moves the screen on far enough that offset 64000, which drew nothing before, lies
         // inside it in the next step.
         t.crtc(0x0D, 0x50);
         t.retraces(1);
       }, true},
      {"memory the new start brings onto the screen", [](Changes&) { pokeb(0xA000, 64000, 10); }, true},
      {"unchained, four planes", [seq](Changes& t) {
         // With chaining off, an address holds one byte in each of four planes, so a row of 320
         // pixels takes 80 addresses.
         seq(4, 0x06);
         t.crtc(0x14, 0x00);
         t.crtc(0x17, 0xE3);
         t.crtc(0x0D, 0x00);
         t.retraces(1);
       }, true},
      {"a pixel in plane 2", [seq](Changes&) {
         seq(2, 0x04);
         pokeb(0xA000, 8000, 33);
       }, true},
      {"a page that is not shown", [seq](Changes&) {
         seq(2, 0x0F);
         // A page takes 80 * 200 = 16000 addresses, so this fills the second page while the first
         // is shown. The map mask of 0Fh set here stays in force for the steps that follow.
         for (u16 i = 16000; i < 32000; i += 3) pokeb(0xA000, i, 5);
       }, false},
      {"that page shown", [](Changes& t) {
         t.crtc(0x0C, u8(16000 >> 8));
         t.crtc(0x0D, u8(16000 & 0xFF));
         t.retraces(1);
       }, true},
      {"a row that wraps past 64K", [](Changes& t) {
         t.crtc(0x0C, 0xFF);
         t.crtc(0x0D, 0xF0);
         t.retraces(1);
         // The top row starts at FFF0h, and its 80 addresses run past FFFFh back to 0. Address 30h
         // is therefore the row's byte 64, pixels 256 to 259.
         pokeb(0xA000, 0x0030, 44);
       }, true},
      {"16 colours", [](Changes& t) {
         t.bios(0x000D);
         for (u16 i = 0; i < 8000; i += 5) pokeb(0xA000, i, u8(i * 3));
       }, true},
      {"a palette register", [](Changes& t) { t.bios(0x1000, 0x3F01); }, true},
      {"past the 16-colour screen", [](Changes&) { pokeb(0xA000, 8000, 0xFF); }, false},
      {"256 colours over it, not cleared", [](Changes& t) { t.bios(0x0093); }, true},
      {"a CGA picture between", [](Changes& t) {
         t.bios(0x0004);
         pokeb(0xB800, 3, 0x1B);
       }, true},
      {"256 colours again, not cleared", [](Changes& t) { t.bios(0x0093); }, true},
      {"the same mode set and cleared", [](Changes& t) { t.bios(0x0013); }, true},
  };
  Frame kept;
  for (const Step& s : steps) {
    s.act(*this);
    const Frame before = kept;
    video.render(kept);
    // An empty range means that nothing was drawn; the pixels must then equal those from before
    // the render.
    EXPECT_EQ(kept.drawn_top < kept.drawn_bottom, s.draws) << s.what;
    if (before.width == kept.width && before.height == kept.height && kept.drawn_top == kept.drawn_bottom) {
      EXPECT_TRUE(kept.rgb == before.rgb) << s.what;
    }
    Frame fresh;
    video.render(fresh);
    EXPECT_TRUE(kept.rgb == fresh.rgb) << s.what;
    // Once rendered, the adapter recognises the kept frame as its current picture, except in the
    // CGA layout, where shows() answers false. Rendering into another frame in between must not
    // disturb that.
    EXPECT_EQ(video.shows(kept), video.layout() != VideoLayout::Cga4) << s.what;
  }
}

// A frame another adapter drew is drawn again, whatever the counts say.
TEST(GraphicsFrame, DrawnByAnotherAdapterIsDrawnAgain) {
  Frame kept;
  {
    // The scope ends the first machine before the second is built, so int86 and pokeb, which take
    // no machine, have just one to act on.
    Machine a;
    Regs r;
    r.ax = 0x0013;
    int86(0x10, r);
    for (int i = 0; i < 500; ++i) pokeb(0xA000, u16(i), 15);
    a.video().render(kept);
  }
  Machine b;
  Regs r;
  r.ax = 0x0013;
  int86(0x10, r);
  pokeb(0xA000, 0, 4);
  // The kept frame has the right size and mode but holds 500 white pixels that the second machine
  // never drew. If matching counts were enough to accept it, they would stay on the screen.
  EXPECT_FALSE(b.video().shows(kept));
  b.video().render(kept);
  Frame fresh;
  b.video().render(fresh);
  EXPECT_TRUE(kept.rgb == fresh.rgb);
}

}  // namespace
}  // namespace pc

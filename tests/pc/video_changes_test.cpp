// The adapter's change count, which hosts use to skip pictures that have not changed, and
// text screens redrawn cell by cell into a frame that already holds the last picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "pc/api.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {
namespace {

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
         t.retraces(40);
         EXPECT_EQ(t.video.picture_changes(), off);
       }, true},
  };
  for (const Case& c : cases) {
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
         poke(0xB800, 0x1000, 0x4F41);
         t.bios(0x0501);
         t.retraces(1);
       }},
      {"forty columns", [](Changes& t) {
         t.bios(0x0001);
         poke(0xB800, 82, 0x2E42);
       }},
      {"a graphics mode between", [](Changes& t) {
         t.bios(0x0013);
         pokeb(0xA000, 0, 4);
       }},
      {"back to text", [](Changes& t) {
         t.bios(0x0003);
         poke(0xB800, 0, 0x0758);
       }},
  };
  Frame kept;
  for (const Step& s : steps) {
    s.act(*this);
    const Frame before = kept;
    video.render(kept);
    if (before.width == kept.width && before.height == kept.height) {
      const size_t row = size_t(kept.width) * 3;
      for (int y = 0; y < kept.height; ++y) {
        const bool same = std::equal(kept.rgb.begin() + std::ptrdiff_t(y * row),
                                     kept.rgb.begin() + std::ptrdiff_t((y + 1) * row),
                                     before.rgb.begin() + std::ptrdiff_t(y * row));
        if (!same) {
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

}  // namespace
}  // namespace pc

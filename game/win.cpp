// Viewports, framed text windows, text in the two fonts, the blinking cursor and line input.
#include "game/win.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/gr.h"
#include "game/grasm.h"
#include "game/grl.h"
#include "game/keyboard.h"
#include "pc/api.h"

namespace rysa {

// The colours of the last fontcolor call, shared by all viewports: wprint compares them with its
// viewport's own and rebuilds the font map only when they differ.
s16 curhi, curback;
u8 cursorchar;

namespace {

// Frame pieces of the 16-pixel style (table 3), drawn opaque.
constexpr s16 kLeftEdge = 0x4300;
constexpr s16 kRightEdge = 0x4301;
constexpr s16 kUpperLeft = 0x4302;
constexpr s16 kUpperRight = 0x4303;
constexpr s16 kTopEdge = 0x4304;
constexpr s16 kLowerLeft = 0x4305;
constexpr s16 kBottomEdge = 0x4306;
constexpr s16 kLowerRight = 0x4307;
constexpr s16 kDividerBottomJoin = 0x4308;
constexpr s16 kDivider = 0x4309;
constexpr s16 kDividerTopJoin = 0x430A;
constexpr s16 kDividerCrossing = 0x430B;
constexpr s16 kPaneDivider = 0x430C;
constexpr s16 kPaneDividerLeftJoin = 0x430D;
constexpr s16 kUpperArrow = 0x430E;
constexpr s16 kLowerArrow = 0x430F;

// Frame pieces of the 8-pixel style (table 7), drawn opaque.
constexpr s16 kThinUpperLeft = 0x4701;
constexpr s16 kThinTopEdge = 0x4702;
constexpr s16 kThinUpperRight = 0x4703;
constexpr s16 kThinLeftEdge = 0x4704;
constexpr s16 kThinRightEdge = 0x4705;
constexpr s16 kThinLowerLeft = 0x4706;
constexpr s16 kThinBottomEdge = 0x4707;
constexpr s16 kThinLowerRight = 0x4708;
constexpr s16 kThinBackground = 0x4709;

constexpr s16 kFlagArrows = 0x01;
constexpr s16 kFlagThinFrame = 0x02;

constexpr u16 kBackspace = 8;
constexpr u16 kEnter = 13;
constexpr u16 kEscape = 27;
constexpr u16 kLeft = 203;

// BIOS tick count, 0040:006C.
constexpr u16 kBiosSegment = 0x40;
constexpr u16 kTickCountOffset = 0x6C;

// Distance between characters; 0 for a font that prints nothing.
s16 font_pitch(s16 font) {
  switch (font) {
    case 1:
      return 8;
    case 2:
      return 6;
    default:
      return 0;
  }
}

s16 text_length(const char* s) { return s16(std::strlen(s)); }

void print_char(vptype* vp, s16 x, s16 y, s16 font, char c) {
  const char s[2] = {c, 0};
  wprint(vp, x, y, font, s);
}

// Lays 8-pixel pieces, two for each 16-pixel cell: for width 10 the top pieces run from x 8 to 160
// and the right corner lands at 168.
void draw_thin_frame(wintype* w) {
  vptype* vp = &w->whole;
  s16 right = s16(w->widthpix + 8), bottom = s16(w->heightpix + 8);
  drawshape(vp, kThinUpperLeft, 0, 0);
  drawshape(vp, kThinUpperRight, right, 0);
  drawshape(vp, kThinLowerLeft, 0, bottom);
  drawshape(vp, kThinLowerRight, right, bottom);
  for (s16 i = 1; i <= 2 * w->width; ++i) {
    drawshape(vp, kThinTopEdge, s16(8 * i), 0);
    drawshape(vp, kThinBottomEdge, s16(8 * i), bottom);
  }
  for (s16 i = 1; i <= 2 * w->height; ++i) {
    drawshape(vp, kThinLeftEdge, 0, s16(8 * i));
    drawshape(vp, kThinRightEdge, right, s16(8 * i));
  }
  for (s16 j = 0; j < 2 * w->height; ++j)
    for (s16 i = 0; i < 2 * w->width; ++i)
      drawshape(&w->inner, kThinBackground, s16(8 * i), s16(8 * j));
}

// Draws the border first and the arrows and dividers after it. The loops leave out the place where
// a divider meets the border, and a join piece fills it later; with panew 4 that place is x 72.
void draw_wide_frame(wintype* w) {
  vptype* vp = &w->whole;
  const s16 xs = w->width, ys = w->height, xl = w->panew, yl = w->upperh;
  const s16 right = s16(w->widthpix + 8), bottom = s16(w->heightpix + 16);
  const s16 divider_x = s16(16 * xl + 8), pane_divider_y = s16(16 * yl + 16);

  drawshape(vp, kUpperLeft, 0, 0);
  drawshape(vp, kLowerRight, right, bottom);
  drawshape(vp, kLowerLeft, 0, bottom);
  for (s16 i = 0; i < xs; ++i) {
    if (xl > 0 && i == xl) continue;
    drawshape(vp, kTopEdge, s16(16 * i + 8), 0);
    drawshape(vp, kBottomEdge, s16(16 * i + 8), bottom);
  }
  drawshape(vp, kUpperRight, right, 0);
  for (s16 i = 0; i < ys; ++i) {
    // Comes before the skip because the pane divider meets the left border alone; the right border
    // has no gap.
    drawshape(vp, kRightEdge, right, s16(16 * i + 16));
    if (yl > 0 && i == yl) continue;
    drawshape(vp, kLeftEdge, 0, s16(16 * i + 16));
  }
  // The arrows go over the border pieces of the second and second-last rows, so they must follow
  // the loop above: for height 5, y 32 and 64.
  if (w->flags & kFlagArrows) {
    drawshape(vp, kUpperArrow, right, 32);
    drawshape(vp, kLowerArrow, right, s16(w->heightpix - 16));
  }
  if (xl > 0) {
    drawshape(vp, kDividerTopJoin, divider_x, 0);
    for (s16 i = 0; i < ys; ++i) {
      if (yl > 0 && i == yl) continue;
      drawshape(vp, kDivider, divider_x, s16(16 * i + 16));
    }
    drawshape(vp, kDividerBottomJoin, divider_x, bottom);
  }
  if (xl > 0 && yl > 0) {
    drawshape(vp, kPaneDividerLeftJoin, 0, pane_divider_y);
    for (s16 i = 0; i < xl; ++i) drawshape(vp, kPaneDivider, s16(16 * i + 8), pane_divider_y);
    drawshape(vp, kDividerCrossing, divider_x, pane_divider_y);
  }
}

}  // namespace

// fontcolor never stores 1 as a text colour, so a new viewport differs from the map built last and
// its first wprint builds one.
void initvp(vptype* vp, s16 background) {
  vp->originx = 0;
  vp->originy = 0;
  vp->textcolor = 1;
  vp->backcolor = background;
}

void clearvp(vptype* vp) { clrvp(vp, s16(vp->backcolor & 0xFF)); }

void defwin(wintype* w, s16 x, s16 y, s16 xs, s16 ys, s16 xl, s16 yl, s16 flags) {
  const bool thin = (flags & kFlagThinFrame) != 0;
  w->flags = flags;
  w->xpix = s16(8 * x);
  w->x = x;
  w->y = y;
  w->widthpix = s16(16 * xs);
  w->width = xs;
  w->heightpix = s16(16 * ys);
  w->height = ys;
  w->panewpix = s16(16 * xl);
  w->panew = xl;
  w->upperhpix = s16(16 * yl);
  w->upperh = yl;

  initvp(&w->whole, 0);
  w->whole.x = s16(8 * x);
  w->whole.y = y;
  w->whole.width = s16(16 * xs + 16);
  w->whole.height = s16(16 * ys + (thin ? 16 : 28));

  initvp(&w->inner, 0);
  w->inner.x = s16(8 * x + 8);
  w->inner.y = s16(y + (thin ? 8 : 16));
  w->inner.width = s16(16 * xs);
  w->inner.height = s16(16 * ys);
  // A side pane moves inner right past the pane and its 8-pixel divider and narrows it by the same
  // amount, so its right end stays put: for width 10 and panew 4 the width drops from 160 to 88.
  if (xl > 0) {
    w->inner.x = s16(w->inner.x + 16 * xl + 8);
    w->inner.width = s16(w->inner.width - (16 * xl + 8));
  }

  initvp(&w->upper, 8);
  w->upper.x = s16(8 * x + 8);
  w->upper.y = s16(y + 16);
  w->upper.width = s16(16 * xl);
  w->upper.height = s16(16 * yl + 5);

  initvp(&w->lower, 8);
  w->lower.x = s16(8 * x + 8);
  w->lower.y = s16(y + 16 * yl + 27);
  w->lower.width = s16(16 * xl);
  // The lower pane ends where the bottom border starts: for height 5 and upperh 2 it begins at y +
  // 59, is 37 high and ends at y + 96.
  w->lower.height = s16(16 * ys - 16 * yl - 11);
}

void drawwin(wintype* w) {
  clearvp(&w->whole);
  if (w->flags & kFlagThinFrame)
    draw_thin_frame(w);
  else
    draw_wide_frame(w);
}

void undrawwin(wintype* w) { clearvp(&w->whole); }

void wprint(vptype* vp, s16 x, s16 y, s16 font, const char* s) {
  // The colours are brought up to date before the checks below, so even a null text or an unknown
  // font can change the map.
  if (vp->textcolor != curhi || vp->backcolor != curback)
    fontcolor(vp, vp->textcolor, vp->backcolor);
  s16 pitch = font_pitch(font);
  if (pitch == 0 || s == nullptr) return;
  // Whatever its length, a text ends at the viewport's right edge: past it nothing shows.
  const int right = vp->originx + vp->width;
  // The mask keeps a character within 128 shapes: 0xC1 in font 1 draws shape 0x141, the same as
  // 'A'.
  for (int i = 0, px = x; s[i] != 0 && px < right; ++i, px += pitch)
    drawshape(vp, s16((font << 8) + (s[i] & 0x7F)), s16(px), y);
}

void titlewin(wintype* w, const char* s) {
  s16 x = s16((w->widthpix + w->panewpix) / 2 + 16 - 4 * text_length(s));
  wprint(&w->whole, x, 4, 1, s);
}

void titletop(wintype* w, const char* s) {
  // Centres on the side pane, whose middle lies at panewpix / 2 + 8; 3 is half of font 2's pitch.
  s16 x = s16(w->panewpix / 2 + 8 - 3 * text_length(s));
  wprint(&w->whole, x, 5, 2, s);
}

void titlebot(wintype* w, const char* s) {
  s16 x = s16(w->panewpix / 2 + 8 - 3 * text_length(s));
  wprint(&w->whole, x, s16(w->heightpix + 19), 2, s);
}

// Looks for a key once per BIOS tick, so one pressed meanwhile is noticed at the next tick; one
// already waiting skips the animation.
u16 wgetkey(vptype* vp, s16 x, s16 y, s16 font) {
  while (k_pressed() == 0) {
    u16 tick = pc::peek(kBiosSegment, kTickCountOffset);
    while (pc::peek(kBiosSegment, kTickCountOffset) == tick) {
    }
    // Steps through characters 1 to 8 of the font: 7 gives 8, and 8 gives 1 again.
    cursorchar = u8((cursorchar & 7) + 1);
    print_char(vp, x, y, font, char(cursorchar));
  }
  print_char(vp, x, y, font, ' ');
  return k_read();
}

// Edits buf in place. Escape does not bring the default back, so the caller has to look at the
// returned key.
u16 winput(vptype* vp, s16 x, s16 y, s16 font, char* buf, s16 max) {
  const s16 pitch = font_pitch(font);
  wprint(vp, x, y, font, buf);
  bool fresh = true;
  for (;;) {
    s16 length = text_length(buf);
    u16 k = wgetkey(vp, s16(x + pitch * length), y, font);
    if (k >= 32 && k <= 127) {
      // A character typed first replaces the default; any other first key, such as Backspace,
      // keeps it for editing.
      if (fresh) {
        // Blank the default and the cursor cell; built apart so the buffer needs no extra room.
        std::string blank(std::size_t(length) + 1, ' ');
        wprint(vp, x, y, font, blank.c_str());
        buf[0] = 0;
        length = 0;
      }
      // At max characters further ones are dropped; the terminator then sits at buf[max].
      if (length < max) {
        buf[length] = char(k);
        buf[length + 1] = 0;
        print_char(vp, s16(x + pitch * length), y, font, char(k));
      }
    } else if (k == kBackspace || k == kLeft) {
      // Nothing is drawn here: the next wgetkey puts its cursor or a space over the removed
      // character.
      if (length > 0) buf[length - 1] = 0;
    }
    fresh = false;
    if (k == kEnter || k == kEscape) return k;
  }
}

void fontcolor(vptype* vp, s16 colour, s16 background) {
  const int magnitude = std::abs(int(colour));
  // Outside EGA and VGA the colour is passed on as zero or a negative number; taking the magnitude
  // first lets a stored value come back unchanged.
  s16 text = s16(-magnitude);
  s16 shade = 0;
  if (x_ourmode == kModeEga || x_ourmode == kModeVga) {
    // Dark grey takes a black shade, also when it comes back as the stored 8, so that a
    // second call with the stored colours builds the same map.
    int bright = (magnitude & 7) + 8;
    text = s16(bright);
    shade = (magnitude & 7) == 0 ? s16(0) : s16(bright);
    if (x_ourmode == kModeEga && background != -1) background = s16(background & 15);
  }
  fntcolor(text, shade, background);
  // Storing the adjusted values, not the arguments, in both the viewport and the shared pair is
  // what lets the next wprint skip the rebuild.
  vp->textcolor = text;
  vp->backcolor = background;
  curhi = text;
  curback = background;
}

}  // namespace rysa

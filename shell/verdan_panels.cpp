// The game window and its panels, the bottom line, and texts in windows.
#include "shell/verdan_panels.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/grasm.h"
#include "game/grl.h"
#include "game/sound.h"
#include "game/win.h"
#include "pc/dos.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_play.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {

s16 botcol = 0;
s16 levelmsgclock = 0;

namespace {

constexpr u8 kCr = 13;
constexpr s16 kKeyEnter = 13;
constexpr s16 kKeyPgUp = 201;
constexpr s16 kKeyPgDn = 209;
constexpr s16 kPanelBack = 8;
constexpr s16 kTextBack = 1;
constexpr s16 kFont1 = 1;
constexpr s16 kFont2 = 2;
constexpr s16 kFont2Pitch = 6;
constexpr s16 kLinePitch = 6;
constexpr s16 kCmdShapes = 0x600;  // shape table 6: arrows and indicators
constexpr s16 kIndicatorOff = 0x60A;
constexpr s16 kInvTable = 14;
// The high byte of a shape number is its table, the low byte the picture: 0xE2A is picture 42 of
// table 14, the inventory's table.
constexpr s16 kBarSegment = 0xE2A;
constexpr s16 kBarEnd = 0xE2B;
constexpr int kBarPieceWidth = 3;  // width of the segment and end pictures
constexpr s16 kLevelTexts = 32;

s16 length_of(const char* s) { return s16(std::strlen(s)); }

// Decimal digits of v into buf (at least 12 bytes), NUL-ended.
void decimal(char* buf, long v) {
  // One byte stays free for the NUL: -2147483648 just fits in 11 characters, and a value that
  // needs more gives an empty string.
  auto [end, ec] = std::to_chars(buf, buf + 11, v);
  *(ec == std::errc() ? end : buf) = 0;
}

// Text in font 2 centred on a width.
s16 centred_x(s16 width, const char* s) { return s16((width - kFont2Pitch * length_of(s)) / 2); }

// The two action labels and their colour for a kind; false for a kind that shows none.
struct Labels {
  s16 colour;
  const char* first;
  const char* second;
};
// Seven blanks, because drawkeys prints over the old label without clearing it; a shorter text
// would leave the old tail standing.
constexpr const char kBlank7[] = "       ";

// Fish, bird and frog labels take a colour that depends on the page being drawn, so it changes as
// the pages alternate. For a kind not listed, out is left as it was.
bool labels_of(s8 kind, Labels& out) {
  const bool page1 = pagedraw == 1;
  switch (kind) {
    case PLAYER: {
      const char* second = invcount(INV_BLADE) > 0  ? xbladename
                           : invcount(INV_KNIFE) > 0 ? "KNIFE  "
                                                     : kBlank7;
      out = {7, "JUMP   ", second};
      return true;
    }
    case TINY:
    case RYSASPIDER: out = {7, kBlank7, kBlank7}; return true;
    case RYSAFISH: out = {s16(page1 ? 1 : 7), "SWIM   ", "SHOOT  "}; return true;
    case RYSABIRD: out = {s16(page1 ? 3 : 7), "FLAP   ", "FIRE   "}; return true;
    case RYSAFROG: out = {s16(page1 ? 3 : 7), "HOP    ", "LEAP   "}; return true;
    default: return false;
  }
}

void draw_health(s16 health) {
  // As many segments as leave the end piece inside the panel: a stored health beyond that
  // draws a full bar, one below 0 the bar of 0 (the end piece alone, at x 37).
  const int most = (statvp->width - 40 - kBarPieceWidth) / 3;
  // Health 3 gives last = 2: segments at x 42 and 45, then the end piece at 46.
  const s16 last = s16(std::clamp<int>(health - 1, -1, most));
  for (s16 i = 0; i < last; ++i) drawshape(statvp, kBarSegment, s16(42 + 3 * i), 2);
  drawshape(statvp, kBarEnd, s16(40 + 3 * last), 2);
}

void draw_inventory() {
  const s16 held = invheld();
  // Slots fill columns of three from the top: i = 4 lands at x 15, y 40. A skipped item leaves a
  // gap, since the place comes from i.
  for (s16 i = 0; i < held; ++i) {
    const s16 item = pl.inv[i];
    if (item < 0 || item >= NUM_ITEMS) continue;  // a damaged file's item draws nothing
    drawshape(statvp, s16(kInvTable * 256 + inv_shape[item]), s16(1 + 14 * (i / 3)),
              s16(26 + 14 * (i % 3)));
  }
}

// Offset of line n's first byte (after its CR), or len when the text has fewer lines.
s16 line_start(const char* text, s16 len, s16 n) {
  s16 p = 0;
  for (s16 k = 0; k < n && p < len; ++k) {
    while (p < len && u8(text[p]) != kCr) ++p;
    if (p < len) ++p;
  }
  return p;
}

// One line of the current text, centred on a viewport's width at y, in its colour on background 1.
void print_centred_line(vptype* vp, s16 y, const char* text, s16 len, s16 n, s16 upper) {
  char buf[kMaxLineChars + 1];
  const s16 colour = text_getline(text, len, n, buf, upper);
  fontcolor(vp, colour, kTextBack);
  wprint(vp, centred_x(vp->width, buf), y, kFont2, buf);
}

// The unsigned difference survives the clock's 16-bit wrap: from 65530 to 4 is 10 ticks. Beyond
// 32767 ticks it turns negative, so this suits short waits only.
bool clock_passed(s16 since, s16 ticks) { return s16(u16(*myclock) - u16(since)) >= ticks; }

}  // namespace

void drawgamewin() {
  clearvp(&mainvp);
  drawwin(&ourwin);
  for (vptype* vp : {cmdvp, statvp, gamevp}) {
    fontcolor(vp, 7, kPanelBack);
    clearvp(vp);
  }
  fontcolor(&ourwin.whole, xbordercol, -1);
  titlewin(&ourwin, v_title);
  titlebot(&ourwin, "INVENTORY");
  titletop(&ourwin, "CONTROLS");
}

void drawcmds() {
  fontcolor(cmdvp, 4, kPanelBack);
  clearvp(cmdvp);
  wprint(cmdvp, 0, 33, kFont1, "____________");
  wprint(cmdvp, 5, 2, kFont2, v_movename);
  fontcolor(cmdvp, 5, kPanelBack);
  drawshape(cmdvp, kCmdShapes + 0, 2, 9);
  drawshape(cmdvp, kCmdShapes + 1, 2, 18);
  drawshape(cmdvp, kCmdShapes + 9, 2, 27);
  fontcolor(cmdvp, 7, kPanelBack);
  wprint(cmdvp, 30, 28, kFont2, "Help");
  // Letters pair by index with kNames, and row i stands at y 43 + 8 * i. drawstats puts its
  // indicators on the same rows, NOISE at 43 and TURTLE at 75, so a new order or spacing must be
  // carried over there.
  static constexpr std::string_view kKeys = "NQSRT";
  static constexpr const char* kNames[] = {"NOISE", "QUIT", "SAVE", "RESTORE", "TURTLE"};
  fontcolor(cmdvp, 3, kPanelBack);
  for (size_t i = 0; i < kKeys.size(); ++i) {
    const char k[2] = {kKeys[i], 0};
    wprint(cmdvp, 1, s16(43 + 8 * i), kFont1, k);
  }
  fontcolor(cmdvp, 2, kPanelBack);
  for (size_t i = 0; i < std::size(kNames); ++i) wprint(cmdvp, 14, s16(44 + 8 * i), kFont2, kNames[i]);
  drawkeys();
  drawstats();
  statmodflg |= CELL_MARKS;
}

// Goes by the kind of objs[0]; a kind without labels leaves the panel as it is.
void drawkeys() {
  if (cmdvp == nullptr) return;  // no game window laid out
  Labels l{};
  if (!labels_of(objs[0].kind, l)) return;
  fontcolor(cmdvp, l.colour, kPanelBack);
  wprint(cmdvp, 37, 10, kFont2, l.first);
  wprint(cmdvp, 33, 19, kFont2, l.second);
}

void drawstats() {
  if (cmdvp == nullptr || statvp == nullptr) return;  // no game window laid out
  char num[12];
  fontcolor(cmdvp, -7, kPanelBack);
  drawshape(cmdvp, s16(kIndicatorOff + (soundf != 0)), 53, 43);
  drawshape(cmdvp, s16(kIndicatorOff + (turtle != 0)), 53, 75);

  const s16 back = pl.hurt ? s16(4) : kPanelBack;
  fontcolor(statvp, -5, back);
  clearvp(statvp);
  wprint(statvp, 2, 2, kFont2, "HEALTH");
  fontcolor(statvp, -4, back);
  draw_health(pl.health);
  wprint(statvp, 33, 10, kFont2, "SCORE");  // still in the bar's colour
  decimal(num, pl.score);
  // Right-aligned to x 63: five digits start at 63 - 30 = 33, right under the word SCORE.
  wprint(statvp, s16(63 - kFont2Pitch * length_of(num)), 16, kFont2, num);

  fontcolor(statvp, -2, back);
  wprint(statvp, 1, 10, kFont2, "LEVEL");
  if (pl.level == MAP_LEVEL) {
    wprint(statvp, 1, 16, kFont2, "MAP");
  } else {
    decimal(num, pl.level);
    wprint(statvp, 1, 16, kFont2, num);
  }
  if (debug != 0 && swrite == 0) {
    char mem[20];
    decimal(mem, long(pc::dos_free_memory()));
    std::strcat(mem, "     ");
    wprint(statvp, 28, 64, kFont2, mem);
  }
  draw_inventory();
  drawkeys();

  clearvp(&botvp);
  fontcolor(&botvp, botcol, 0);
  const s16 len = s16(strnlen(botmsg, kBotMsgChars));
  char line[kBotMsgChars + 1];
  std::memcpy(line, botmsg, size_t(len));
  line[len] = 0;
  // Half the text is 3 pixels per character: 18 characters start at 160 - 54 = 106.
  wprint(&botvp, s16(160 - 3 * len), 2, kFont2, line);
}

// Only stores the text, its colour and its time; drawstats prints it. Null or empty text blanks
// the line but still restarts the time.
void putbotmsg(const char* text, s16 colour) {
  const size_t len = text != nullptr ? strnlen(text, kBotMsgChars) : 0;
  if (len > 0) std::memcpy(botmsg, text, len);
  botmsg[len] = 0;
  botcol = colour;
  bottime = kBotMsgTicks;
  statmodflg |= CELL_MARKS;
}

s16 text_numlines(const char* text, s16 len) {
  if (text == nullptr || len <= 0) return 0;
  return s16(std::count(text, text + len, char(kCr)));
}

// Scans from the start of the text for line n. buf is NUL-ended on every path; no text, a negative
// n or a line past the end gives an empty string and colour 7.
s16 text_getline(const char* text, s16 len, s16 n, char* buf, s16 upper) {
  s16 colour = 7;
  buf[0] = 0;
  if (text == nullptr || len <= 0 || n < 0) return colour;
  s16 p = line_start(text, len, n);
  while (p < len && u8(text[p]) != kCr && (u8(text[p]) < 32 || u8(text[p]) >= 128)) ++p;
  // The digit is consumed: "4HELP" gives HELP in colour 4, while "9 LIVES" keeps its 9. A line
  // that should show a leading 0 to 7 needs a colour digit before it.
  if (p < len && text[p] >= '0' && text[p] <= '7') colour = s16(text[p++] - '0');
  s16 out = 0;
  while (p < len && u8(text[p]) != kCr && out < kMaxLineChars) {
    char c = text[p++];
    if (upper && c >= 'a' && c <= 'z') c = char(c - 32);
    buf[out++] = c;
  }
  buf[out] = 0;
  return colour;
}

s16 numlines() { return text_numlines(textmsg, textmsglen); }

s16 getline(s16 n, char* buf, s16 upper) { return text_getline(textmsg, textmsglen, n, buf, upper); }

void printline(vptype* vp, s16 y, s16 n) {
  char buf[kMaxLineChars + 1];
  fontcolor(vp, getline(n, buf, 1), kTextBack);
  wprint(vp, 0, y, kFont2, "                                    ");
  wprint(vp, centred_x(vp->width, buf), y, kFont2, buf);
}

// Busy wait on the BIOS tick count that reads no keys; a delay of 0 or less returns at once.
void ourdelay() {
  const s16 start = s16(*myclock);
  while (!clock_passed(start, xmsgdelay)) {
  }
}

void dotextmsg(s16 n) {
  text_get(n);
  if (textmsg == nullptr) return;
  setpagemode(1);
  wintype w{};
  defwin(&w, s16(gamevp->x / 8 + 2), s16(gamevp->y + 16), s16(gamevp->width / 16 - 3),
         s16(gamevp->height / 16 - 4), 0, 0, 0);
  drawwin(&w);
  vptype* area = &w.inner;
  fontcolor(area, 7, kTextBack);
  clearvp(area);

  char title[kMaxLineChars + 1];
  fontcolor(&w.whole, getline(0, title, 0), -1);
  titlewin(&w, title);

  const s16 rows = s16(area->height / kLinePitch);
  const s16 count = numlines();
  // count includes the title. In an area 96 pixels high rows is 16, and a count of 11 leaves 10
  // body lines, starting at (96 - 60) / 2 = 18.
  if (count <= rows) {
    s16 y = s16((area->height - kLinePitch * (count - 1)) / 2);
    for (s16 i = 1; i < count; ++i, y = s16(y + kLinePitch)) printline(area, y, i);
    pageflip();
    ourdelay();
    // Waits until movement, key and fire are let go, or the key that opened the window could close
    // it at once.
    do checkctrl0(kPlayMode);
    while (dx1 != 0 || dy1 != 0 || key != 0 || fire1 != 0);
    do checkctrl0(kPlayMode);
    while (key != ' ' && key != kKeyEnter && fire1 == 0);
  } else {
    for (s16 i = 1; i <= rows; ++i) printline(area, s16(kLinePitch * (i - 1)), i);
    pageflip();
    // The scrolling below draws without a pageflip, so page mode is turned off once the first
    // screenful has been flipped in.
    setpagemode(0);
    fire1off = 1;
    do checkctrl0(kPlayMode);
    while (dx1 != 0 || dy1 != 0 || key != 0);
    ourdelay();
    // Body lines scrolled off the top: row r shows line top + 1 + r.
    s16 top = 0;
    do {
      checkctrl0(kMenuMode);
      if (key == kKeyPgDn) ++dx1;
      if (key == kKeyPgUp) --dx1;
      // Only the sign counts, so a pass moves one line at most, and opposite inputs cancel.
      const int step = dx1 + dy1;
      if (step < 0 && top > 0) {
        --top;
        scrollvp(area, 0, kLinePitch);
        printline(area, 0, s16(top + 1));
      } else if (step > 0 && top + rows < count) {
        ++top;
        scrollvp(area, 0, -kLinePitch);
        printline(area, s16(kLinePitch * (rows - 1)), s16(top + rows));
      }
    } while (key != kKeyEnter && key != kKeyEscape && fire1 == 0);
    setpagemode(1);
  }
  moddrawboard();
  // Freed only after the last printline. The null pointer then makes numlines and getline see an
  // empty text instead of the freed block.
  pc::dos_free(textmsg);
  textmsg = nullptr;
  textmsglen = 0;
  key = 0;
}

void putlevelmsg(s16 n) {
  // Set before the checks, because donelevelmsg counts from this clock even when the level has no
  // text.
  levelmsgclock = s16(*myclock);
  if (n < 0 || n >= kLevelTexts) return;
  const char* text = leveltxt[n];
  if (text == nullptr) return;
  setpagemode(1);
  drawwin(&levelwin);
  vptype* area = &levelwin.inner;
  fontcolor(area, 7, kTextBack);
  clearvp(area);
  if (x_ourmode == kModeVga && facetable != 0) {
    for (s16 i = 0; i < 16; ++i)
      drawshape(&levelwin.upper, s16(facetable * 256 + i + 0x4000), s16(16 * (i & 3)), s16(16 * (i >> 2)));
  }
  const s16 len = length_of(text);
  const s16 count = text_numlines(text, len);
  s16 y = s16((area->height - kLinePitch * (count - 1)) / 2);
  for (s16 i = 0; i < count; ++i, y = s16(y + kLinePitch)) print_centred_line(area, y, text, len, i, 0);
  pageflip();
  moddrawboard();
}

// Time runs from putlevelmsg, so loading the board in between counts: after 72 ticks or more the
// second loop ends on its first pass.
void donelevelmsg() {
  do checkctrl0(kMenuMode);
  while (key != 0);
  for (;;) {
    checkctrl0(kMenuMode);
    // Units of 18 ticks, about a second: 35 ticks give 1, 36 give 2. Escape and Enter close at any
    // time, another key or fire from 2 on, and 4 closes without input.
    const s16 s = s16(s16(u16(*myclock) - u16(levelmsgclock)) / 18);
    if (key == kKeyEscape || key == kKeyEnter) break;
    if (s >= 2 && (key != 0 || fire1 != 0)) break;
    if (s >= 4) break;
  }
}

}  // namespace rysa

// The main menu and its windows, the page views of the menu board, the noise maker and the
// demos.
#include "shell/verdan_menu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/grl.h"
#include "game/macro.h"
#include "game/sound.h"
#include "game/win.h"
#include "shell/design.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_panels.h"
#include "shell/verdan_play.h"
#include "world/refresh.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {

s16 demonum = 0;

namespace {

constexpr s16 kFont2 = 2;
constexpr s16 kKeyEnter = 13;
constexpr s16 kWinBackground = 0x4709;  // the 8 by 8 background piece of a window's inner area
constexpr s16 kCursorGlyphs = 0x201;     // font-2 characters 1 to 6: the turning cursor
constexpr s16 kCursorPhases = 12;
constexpr s16 kPageKeyTicks = 18;  // a page ignores keys this long
constexpr s16 kSoundQuestion = 22;  // the sound of the quit question (the fade-in's)

// Keys of the noise maker: character i (from 1) plays sound effect i.
constexpr char kNoiseKeys[] = "1234567890-=QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,./\x01\x02\x03\x04\x05\x06";

s16 upper(s16 k) { return s16(k >= 'a' && k <= 'z' ? k - 32 : k); }

// Position (from 1) of a key in a key string, 0 when it is not there; key 0 never matches.
s16 key_position(const char* keys, s16 k) {
  if (k <= 0 || k > 255) return 0;
  const char* p = std::strchr(keys, char(k));
  return p != nullptr ? s16(p - keys + 1) : 0;
}

s16 ticks_since(u16 since) { return s16(u16(*myclock - since)); }

s16 item_row_y(s16 row) { return s16(8 + 8 * row); }

void draw_menu_lines(vptype* vp, const char* text, s16 len, s16 lines, s16 first, s16 indent) {
  char buf[kMaxLineChars + 1];
  for (s16 i = s16(lines - 1); i >= 0; --i) {
    fontcolor(vp, text_getline(text, len, i, buf, 0), -1);
    wprint(vp, i < first ? s16(4) : s16(indent + 4), item_row_y(i), kFont2, buf);
  }
}

// The last checkpoint in table order whose counter is page n; 0 for none.
s16 find_page(s16 n) {
  s16 found = 0;
  for (s16 i = 1; i < numobjs; ++i)
    if (objs[i].kind == CHECKPT && objs[i].cnt == n) found = i;
  return found;
}

// The board at full screen with (x, y) at the top-left corner, faded in.
void show_page(s16 x, s16 y) {
  const vptype kept = *gamevp;
  *gamevp = mainvp;
  gamevp->originx = x;
  gamevp->originy = y;
  drawboard();
  pageflip();
  setpagemode(0);
  fin();
  *gamevp = kept;
}

// Waits for a key or the fire button; those of the first kPageKeyTicks are dropped.
void wait_page_key() {
  const u16 shown = *myclock;
  fire1off = 1;
  do {
    checkctrl0(kMenuMode);
    sb_update();
  } while ((key == 0 && fire1 == 0) || ticks_since(shown) < kPageKeyTicks);
}

// The menu screen behind the menu window: board, high scores, face picture.
void draw_menu_screen() {
  setpagemode(1);
  setorigin();
  drawboard();
  printhi(0);
  clearvp(&botvp);
  fontcolor(statvp, 7, 8);
  clearvp(statvp);
  if (x_ourmode == kModeVga && facetable != 0) {
    for (s16 i = 0; i < 16; ++i)
      drawshape(statvp, s16(facetable * 256 + i + 0x4000), s16(16 * (i & 3)), s16(16 * (i >> 2)));
  } else {
    char line[kMaxLineChars + 1];
    for (s16 n : {30, 31}) {
      text_getline(leveltxt[n], s16(std::strlen(leveltxt[n])), 0, line, 0);
      wprint(statvp, 0, n == 30 ? s16(28) : s16(36), kFont2, line);
    }
  }
  pageflip();
  setpagemode(0);
}

// Shows the game that has been set up on the hidden page, plays it, and puts the menu board back.
void start_game() {
  pageflip();
  setpagemode(0);
  fin();
  play(0);
  sb_playtune(xintrosong);
  loadboard(introboard);
}

void new_game() {
  gamecount = 0;
  setpagemode(1);
  fout();
  drawgamewin();
  drawcmds();
  loadboard(mapboard);
  pl.level = xstartlevel;
  p_reenter(0);
  drawboard();
  start_game();
}

void restored_game() {
  if (loadgame() == 0) return;
  setpagemode(1);
  fout();
  drawgamewin();
  drawcmds();
  setorigin();
  drawboard();
  dolevelsong();
  start_game();
}

// Plays the board that is loaded (the menu board, or what the editor left); it stays loaded.
void test_play() {
  setpagemode(1);
  drawgamewin();
  drawboard();
  drawcmds();
  pageflip();
  setpagemode(0);
  dolevelsong();
  curlevel[0] = 0;
  play(0);
}

void enter_editor() {
  setpagemode(1);
  drawgamewin();
  drawboard();
  pageflip();
  setpagemode(0);
  design();
}

}  // namespace

s16 domenu(const char* text, const char* keys, s16 first, s16 count, s16 idle, s16 indent, s16 x,
           s16 width) {
  // The menu text is read where it stands rather than made the current text message:
  // textmsg only ever names a text of the library, which dotextmsg frees.
  const s16 len = s16(std::strlen(text));
  const s16 lines = text_numlines(text, len);
  wintype w{};
  defwin(&w, x, 64, width, s16(lines / 2 + 1), 0, 0, 2);
  drawwin(&w);
  vptype* vp = &w.inner;

  setpagemode(1);
  u16 idleclock = *myclock;
  draw_menu_lines(vp, text, len, lines, first, indent);
  pageflip();
  setpagemode(0);

  const s16 cursor_x = s16((indent - 12) & ~7);
  s16 sel = 0, shown = 0, phase = 0;
  u16 lastmove = 0;
  s16 result = 0;
  do {
    sb_update();
    phase = s16((phase + 1) % kCursorPhases);
    if ((phase & 1) != 0 || sel != shown) {
      drawshape(vp, kWinBackground, cursor_x, item_row_y(s16(first + shown)));
      drawshape(vp, s16(kCursorGlyphs + phase / 2), cursor_x, item_row_y(s16(first + sel)));
      shown = sel;
    }
    checkctrl0(kMenuMode);
    key = upper(key);
    const u16 now = *myclock;
    const s16 step = s16(dx1 + dy1);
    if (step != 0 && std::abs(s16(u16(now - lastmove))) > 1) {
      sel = s16(std::clamp(sel + step, 0, count - 1));
      lastmove = idleclock = now;
    }
    if (idle != 0 && ticks_since(idleclock) > kMenuIdleTicks) {
      result = 'D';
    } else {
      if (key == kKeyEscape) key = 'Q';
      if (key == kKeyEnter || key == ' ' || fire1 != 0)
        result = u8(keys[sel]);
      else if (key_position(keys, key) != 0)
        result = key;
    }
  } while (result == 0);
  key = result;
  return result;
}

s16 askquit() {
  snd_play(1, kSoundQuestion);
  return domenu("7REALLY QUIT?\r4YES\r2NO\r", "YN", 1, 2, 0, 20, 13, 6) == 'Y' ? 1 : 0;
}

void rmenu() {
  loadboard(introboard);
  for (;;) {
    draw_menu_screen();
    const s16 k = domenu(menu1, menu2, 1, menuc, 1, 24, 9, 8);
    setpagemode(0);
    switch (k) {
      case kEditorKey: enter_editor(); break;
      case kKeyEscape:
      case 'Q': return;
      case 'P': new_game(); break;
      case 'R': restored_game(); break;
      case kTestPlayKey: test_play(); break;
      case 'E': pageview(kPageBulletin); break;
      case 'S': pageview(kPageStory); break;
      case 'I': dotextmsg(1); break;
      case 'O': pageview(kPageOrdering); break;
      case 'C': pageview(kPageCredits); break;
      case 'N': pageview(kPageNoise); break;
      case 'D':
        dodemo();
        sb_playtune(xintrosong);
        loadboard(introboard);
        break;
      default: break;
    }
  }
}

void pageview(s16 n) {
  scrnxs = 20;
  scrnys = 13;
  for (;;) {
    setpagemode(1);
    fout();
    const s16 c = find_page(n);
    if (c == 0) break;
    show_page(objs[c].x, objs[c].y);
    if (n == kPageNoise)
      noisemaker();
    else
      wait_page_key();
    n = objs[c].xd;
    if (n == 0) break;
  }
  scrnxs = 15;
  scrnys = 11;
  setpagemode(1);
  fout();
  drawgamewin();
  drawboard();
  pageflip();
  setpagemode(0);
  fin();
}

void noisemaker() {
  fire1off = 0;
  do {
    sb_update();
    checkctrl0(kMenuMode);
    key = upper(key);
    if (const s16 i = noise_sound(key); i != 0) snd_play(1, i);
  } while (key != kKeyEnter && key != kKeyEscape);
}

s16 noise_sound(s16 k) { return key_position(kNoiseKeys, upper(k)); }

void demo_enter() {
  loadboard(demoboard[demonum]);
  pl.level = demolvl[demonum];
  p_reenter(0);
  drawboard();
  pageflip();
  setpagemode(0);
  fin();
}

void dodemo() {
  setpagemode(1);
  gamecount = 0;
  fout();
  drawgamewin();
  drawcmds();
  demonum = 0;
  macabort = 0;
  for (bool first = true;; first = false) {
    if (!first) {
      fout();
      setpagemode(1);
    }
    // The list starts over at its first level 0, and also after its last entry.
    if (demonum >= kDemoEntries || demolvl[demonum] == 0) demonum = 0;
    demo_enter();
    playmac(demoname[demonum]);
    if (macplay != 0) {
      play(1);
      stopmac();
      ++demonum;
    } else {
      macaborted = 1;
    }
    if (macaborted != 0) return;
  }
}

}  // namespace rysa

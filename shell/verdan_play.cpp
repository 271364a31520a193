// The play loop: one pass per clock tick, the game keys, the hidden sequences and the level
// directives that checkpoints leave in newlevel.
#include "shell/verdan_play.h"

#include <cstdio>
#include <cstring>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/macro.h"
#include "game/pixwrite.h"
#include "game/sound.h"
#include "pc/api.h"
#include "pc/dos.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_menu.h"
#include "shell/verdan_panels.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {

char newlevel[NEWLEVEL_BYTES];
s16 gameover;
s16 oldlevelnum;
s16 turtle;
s16 debug;
s16 swrite;

namespace {

constexpr s16 kCheckptNeedsGem = 1;  // the checkpoint's state when its level must yield a gem

// The hidden sequences: the last key and how many times in a row it came.
struct KeyRun {
  s16 last = 0;
  s16 count = 0;
  void clear() { last = count = 0; }
};

s16 upper(s16 k) { return s16(k >= 'a' && k <= 'z' ? k - 32 : k); }

// A board file that is not there is refused before anything is saved or cleared, and the
// player is told; she stays where the checkpoint put her.
bool board_missing(const char* board, const char* message) {
  if (checkboardfile(board) != BoardCheck::Missing) return false;
  putbotmsg(message, 4);
  newlevel[0] = 0;
  return true;
}

void enter_level(const char* board) {
  char message[NEWLEVEL_BYTES + 16];
  std::snprintf(message, sizeof message, "BOARD %s NOT FOUND", board);
  if (board_missing(board, message)) return;
  oldlevelnum = pl.level;
  putlevelmsg(pl.level);
  saveboard(tempname);
  const s32 score = pl.score;
  loadboard(board);
  pl.score = score;
  newlevel[0] = 0;
  pl.level = oldlevelnum;
  p_reenter(0);
  donelevelmsg();
}

void return_from_level() {
  if (board_missing(tempname, "NO BOARD TO RETURN TO")) return;
  putlevelmsg(0);
  const s16 gems = invcount(INV_GEM);
  const s32 score = pl.score;
  loadboard(tempname);
  pl.score = score;
  pc::dos_delete(tempname);
  for (s16 i = 0; i < gems; ++i) addinv(INV_GEM);
  newlevel[0] = 0;
  p_reenter(0);
  const s16 c = findcheckpt(pl.level);
  if (c != 0) {
    if (objs[c].stat == kCheckptNeedsGem && gems == 0) {
      putbotmsg("YOU LEFT WITHOUT FINDING A GEM!", 4);
      moveobj(0, objs[c].xd, objs[c].yd);
      pl.level = 0;
    } else {
      killobj(c);
    }
  }
  donelevelmsg();
}

void do_directive() {
  char text[NEWLEVEL_BYTES];
  std::memcpy(text, newlevel, sizeof text);
  text[NEWLEVEL_BYTES - 1] = 0;
  const char* rest = text + 1;
  switch (text[0]) {
    case '*':
      newlevel[0] = 0;
      sb_playtune(rest);
      break;
    case '#':
      newlevel[0] = 0;
      if (sb_playing() == 0) sb_playtune(rest);
      break;
    case '&':
      newlevel[0] = 0;
      macabort = 2;
      playmac(rest);
      // The song rule of "#" on the same name; in the WORX build a song always plays.
      if (sb_playing() == 0) sb_playtune(rest);
      break;
    case '!':
      return_from_level();
      break;
    default:
      enter_level(text);
      break;
  }
}

// The hidden sequences; key is 0 afterwards when it was a macro command.
void hidden_keys(KeyRun& run) {
  if (run.last == kMacroPrefixKey && run.count >= 2) {
    if (key == kMacroEndKey) macrecend();
    else if (key == kMacroPlayKey) playmac("temp.mac");
    else if (key == kMacroRecordKey) recordmac("temp.mac");
    key = 0;
    run.clear();
    return;
  }
  if (key == run.last) {
    ++run.count;
  } else {
    run.last = key;
    run.count = 1;
  }
  if (run.count < 3) return;
  if (key == kCheatKey) {
    pl.health = 8;
    if (invcount(INV_SHIELD) == 0) addinv(INV_SHIELD);
    if (invcount(INV_KEY) == 0) addinv(INV_KEY);
    statmodflg = CELL_MARKS;
    run.clear();
  } else if (key == kDebugKey) {
    debug ^= 1;
    statmodflg |= CELL_MARKS;
    run.clear();
  } else if (key == kCaptureKey) {
    getkey();
    pixwrite(s16(key - '0'));
    swrite = 1;
    run.clear();
  }
}

void pause_game() {
  do {
    checkctrl0(kMenuMode);
    sb_update();
  } while (key == 0 && fire1 == 0 && fire2 == 0 && dx1 == 0 && dy1 == 0);
}

// Runs fn with the shown page as the drawing page, so that a window opens where it is seen.
template <typename Fn>
void on_shown_page(Fn fn) {
  const s16 kept = pagedraw;
  pagedraw = pageshow;
  setpages();
  fn();
  drawcmds();
  pagedraw = kept;
  setpages();
}

void command_keys() {
  switch (key) {
    case kKeyEscape:
    case 'Q':
      setpagemode(0);
      gameover = askquit();
      setpagemode(1);
      moddrawboard();
      break;
    case 'R':
      on_shown_page([] {
        loadgame();
        dolevelsong();
      });
      setorigin();
      moddrawboard();
      break;
    case 'S':
      on_shown_page([] { savegame(); });
      break;
    case kKeyF1:
      dotextmsg(1);
      break;
    default:
      break;
  }
}

}  // namespace

void leveldirective() { do_directive(); }

void play(s16 demo) {
  putbotmsg("PRESS F1 FOR HELP!", 4);
  initinv();
  setorigin();
  drawcmds();
  drawstats();
  newlevel[0] = 0;
  setpagemode(1);
  dolevelsong();
  gameover = 0;
  KeyRun run;

  do {
    pc::enable();
    if (newlevel[0] != 0) leveldirective();
    const u16 start = *myclock;
    sb_update();
    ++gamecount;
    checkctrl(kPlayMode);
    key = upper(key);

    if (key != 0) hidden_keys(run);
    if (key == 'N') {
      soundf ^= 1;
      statmodflg |= CELL_MARKS;
    } else if (key == 'T') {
      turtle ^= 1;
      statmodflg |= CELL_MARKS;
    } else if (key == 'P') {
      pause_game();
      key = upper(key);
    }

    if (demo != 0 && xdemoflag == 0 && countobj(MAPDEMO) == 0) addobj(MAPDEMO, objs[0].x, objs[0].y);

    updbkgnd();
    updobjs(1);
    updbotmsg();
    refresh(pagemode);
    purgeobjs();

    command_keys();
    if (demo != 0 && macplay == 0) gameover = 1;

    pc::poll_until([&] { return s16(u16(*myclock - start)) >= turtle + 1; });
  } while (gameover == 0);

  key = 0;
  if (gameover == 2) pageview(200);
  setpagemode(0);
  if (demo == 0) printhi(1);
}

}  // namespace rysa

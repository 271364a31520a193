// The level editor's loop: cursor, brush, row fill, tile names, and the board file prompts.
#include "shell/design.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "game/build.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/grasm.h"
#include "game/grl.h"
#include "game/shm.h"
#include "game/win.h"
#include "pc/dos.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa {

s16 disy = 0;

namespace {

constexpr s16 kKeyTab = 9;
constexpr s16 kKeyEnter = 13;
constexpr s16 kKeyEscape = 27;
constexpr s16 kKeyBackquote = 96;
constexpr s16 kCursorShape = 0x0100;  // character 0 of font 1
constexpr s16 kTileNameMax = 16;
constexpr s16 kFileNameMax = 12;

struct Editor {
  s16 column = 0, row = 0;
  u16 brush = 1;
  bool paint = false;
  bool changed = false;
  char tilebuf[kDesignBufBytes] = {};
  char filebuf[kDesignBufBytes] = {};
};

Editor ed;

u16 tile_at(s16 x, s16 y) { return u16(bd[x][y] & CELL_TILE); }

void cursor_to_player() {
  ed.column = s16(std::clamp(objs[0].x / 16, 0, BOARD_XS - 1));
  ed.row = s16(std::clamp(objs[0].y / 16, 0, BOARD_YS - 1));
}

void show_memory() {
  if (!build.editor_shows_memory) return;
  char buf[16] = {};
  const auto res = std::to_chars(buf, buf + 10, static_cast<unsigned long>(pc::dos_free_memory()));
  // Trailing blanks cover the digits of a longer earlier figure.
  std::fill(res.ptr, buf + 10, ' ');
  wprint(statvp, 0, 0, kDesignFont, buf);
}

void paint_cursor_cell() {
  puttile(ed.column, ed.row, ed.brush);
  ed.changed = true;
}

// Moves the cursor by the controller's direction (Shift: half a screen) and keeps it in view.
void move_cursor() {
  const s16 stepx = s16(1 + (scrnxs / 2 - 1) * fire1);
  const s16 stepy = s16(1 + (scrnys / 2 - 1) * fire1);
  ed.column = s16(std::clamp(ed.column + dx1 * stepx, 0, BOARD_XS - 1));
  ed.row = s16(std::clamp(ed.row + dy1 * stepy, 0, BOARD_YS - 1));

  vptype* vp = gamevp;
  const int cx = 16 * ed.column, cy = 16 * ed.row;
  if (cx < vp->originx) {
    vp->originx = s16(std::max(vp->originx - 8 * scrnxs, 0));
    drawboard();
  }
  if (vp->originx + 16 * scrnxs - 16 <= cx) {
    vp->originx = s16(std::min(vp->originx + 8 * scrnxs, 16 * (BOARD_XS - scrnxs) + 8));
    drawboard();
  }
  if (cy < vp->originy) {
    vp->originy = s16(std::max(vp->originy - 8 * scrnys, 0));
    drawboard();
  }
  if (vp->originy + 16 * (scrnys - 1) <= cy) {
    vp->originy = s16(std::min(vp->originy + 8 * scrnys, 16 * (BOARD_YS + 1 - scrnys)));
    drawboard();
  }
}

// Enter: the tile whose name is typed becomes the brush and goes under the cursor.
void put_named_tile() {
  clearvp(statvp);
  wprint(statvp, 0, 0, kDesignFont, "Put:");
  winput(statvp, 0, 8, kDesignFont, ed.tilebuf, kTileNameMax);
  for (char* p = ed.tilebuf; *p; ++p) *p = char(upcase(u8(*p)));
  // An empty answer names no tile: the unnamed tiles all share the empty name.
  if (ed.tilebuf[0] != 0) {
    for (s16 t = 0; t < NUM_TILES; ++t) {
      if (std::strcmp(info[t].name, ed.tilebuf) != 0) continue;
      ed.brush = u16(t);
      puttile(ed.column, ed.row, ed.brush);
      const int table = (info[t].shape >> 8) & 63;
      if (table != 0) {
        shm_want[table] = 1;
        shm_do();
      }
      break;
    }
  }
  ed.changed = true;
}

// H: the run of the cursor's tile through the cursor, along its row, takes the brush.
void fill_row() {
  const u16 t = tile_at(ed.column, ed.row);
  const auto fill = [](s16 x) {
    puttile(x, ed.row, ed.brush);
    drawcell(x, ed.row);
  };
  fill(ed.column);
  for (s16 x = s16(ed.column - 1); x >= 0 && tile_at(x, ed.row) == t; --x) fill(x);
  for (s16 x = s16(ed.column + 1); x < BOARD_XS && tile_at(x, ed.row) == t; ++x) fill(x);
}

void toggle_inventory() {
  if (invheld() == 0) {
    addinv(INV_HUMAN);
  } else {
    pl.numinv = 0;
    initinv();
  }
  pl.score = 0;
  pl.level = 0;
  statmodflg |= CELL_MARKS;
}

void new_view() {
  setorigin();
  cursor_to_player();
  drawboard();
}

void load_named_board() {
  if (infname("Load:", ed.filebuf) == kKeyEscape || ed.filebuf[0] == 0) return;
  if (!plain_board_name(ed.filebuf)) return designmsg("BAD NAME");
  switch (checkboardfile(ed.filebuf)) {
    case BoardCheck::Missing: return designmsg("NOT FOUND");
    case BoardCheck::Damaged: return designmsg("BAD BOARD");
    case BoardCheck::Whole: break;
  }
  loadboard(ed.filebuf);
  new_view();
}

// The editor writes a new file or over a board, never over a file the game needs otherwise.
bool new_name_or_board(const char* name) {
  const int handle = pc::dos_open(name, pc::kDosRead);
  if (handle == -pc::kDosFileNotFound) return true;
  if (handle < 0) return false;
  pc::dos_close(handle);
  return isboardfile(name);
}

void save_named_board() {
  if (infname("Save:", ed.filebuf) == kKeyEscape || ed.filebuf[0] == 0) return;
  if (!plain_board_name(ed.filebuf) || !new_name_or_board(ed.filebuf)) return designmsg("BAD NAME");
  if (trysaveboard(ed.filebuf) != 0) designmsg("NOT SAVED");
}

// A yes/no question starts empty: a file name typed earlier is no answer.
bool confirmed(const char* question) {
  char answer[kDesignBufBytes] = {};
  return infname(question, answer) != kKeyEscape && upcase(u8(answer[0])) == 'Y';
}

void set_disy() {
  clearvp(statvp);
  wprint(statvp, 0, 0, kDesignFont, "Dis Y:");
  std::fill(std::begin(ed.tilebuf), std::end(ed.tilebuf), 0);
  std::to_chars(ed.tilebuf, ed.tilebuf + 7, int(disy));
  winput(statvp, 0, 8, kDesignFont, ed.tilebuf, kTileNameMax);
  disy = number_of(ed.tilebuf);
}

// Backquote: waits for a direction, then moves the picture 8 pixels that way; the origin stays.
void shift_picture() {
  do {
    checkctrl(kMenuMode);
  } while (dx1 == 0 && dy1 == 0);
  scrollvp(gamevp, s16(8 * dx1), s16(8 * dy1));
}

void act_on_key() {
  switch (key) {
    case kKeyTab: ed.paint = !ed.paint; break;
    case kKeyEnter: put_named_tile(); break;
    case ' ': paint_cursor_cell(); break;
    case 'H': fill_row(); break;
    case 'K': ed.brush = tile_at(ed.column, ed.row); break;
    case 'I':
      pl.score = 100;
      printhi(1);
      break;
    case 'V': toggle_inventory(); break;
    case 'L': load_named_board(); break;
    case 'S': save_named_board(); break;
    case 'N':
      // Deliberately no redraw: the view keeps the old picture until cells are redrawn.
      if (confirmed("New board?")) {
        zapobjs();
        initboard();
      }
      break;
    case 'Z':
      if (confirmed("Clear?")) {
        initboard();
        zapobjs();
        drawboard();
      }
      break;
    case 'Y': set_disy(); break;
    case 'O': ed.changed = objdesign(ed.column, ed.row) != 0; break;
    case kKeyBackquote: shift_picture(); break;
    default: break;
  }
}

}  // namespace

void designmsg(const char* text) {
  clearvp(statvp);
  wprint(statvp, 0, 8, kDesignFont, text);
}

u16 infname(const char* prompt, char* buffer) {
  clearvp(statvp);
  wprint(statvp, 0, 0, kDesignFont, prompt);
  // Escape keeps the old text: what was typed before it is not the next default.
  char kept[kDesignBufBytes] = {};
  std::memcpy(kept, buffer, strnlen(buffer, kFileNameMax));
  const u16 k = winput(statvp, 0, 8, kDesignFont, buffer, kFileNameMax);
  if (k == kKeyEscape) std::memcpy(buffer, kept, std::strlen(kept) + 1);
  return k;
}

void design() {
  disy = 0;
  designflag = 1;
  ed = Editor{};
  setorigin();
  cursor_to_player();
  drawboard();

  do {
    if (ed.paint) {
      puttile(ed.column, ed.row, ed.brush);
      drawcell(ed.column, ed.row);
      ed.changed = true;
    }
    drawshape(gamevp, kCursorShape, s16(16 * ed.column + 4), s16(16 * ed.row + 4));
    show_memory();
    do {
      checkctrl(kMenuMode);
    } while (dx1 == 0 && dy1 == 0 && key == 0 && !ed.changed);

    ed.changed = false;
    modboard(ed.column, ed.row);
    updobjs(0);
    refresh(0);
    purgeobjs();
    if (dx1 != 0 || dy1 != 0) move_cursor();
    key = upcase(key);
    act_on_key();
  } while (key != kKeyEscape);

  key = 0;
  designflag = 0;
}

}  // namespace rysa

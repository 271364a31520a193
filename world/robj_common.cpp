// Helpers shared by the handlers of the pick-ups and the devices, and the hint flags.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/grl.h"
#include "world/rinfo.h"
#include "world/robj.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

s16 first_apple, first_key, first_touchgem;
s16 first_opendoor, first_nokey, first_openmapdoor, first_nogem, first_switch, first_elev;

void inithints() {
  for (s16* flag : {&first_apple, &first_key, &first_touchgem, &first_opendoor, &first_nokey,
                    &first_openmapdoor, &first_nogem, &first_switch, &first_elev})
    *flag = 1;
  std::copy(std::begin(inv_firstinit), std::end(inv_firstinit), inv_first);
}

namespace {

// A name of a file in the current folder: not empty, no folder separators or drive, no "..".
bool plain_name(const char* name) {
  if (name[0] == 0) return false;
  if (std::strpbrk(name, "/\\:") != nullptr) return false;
  return std::strstr(name, "..") == nullptr;
}

}  // namespace

s16 frameshape(s16 table, int f) {
  if (f < 0 || f > 255) return 0;
  return s16(table * 256 + f);
}

void drawat(s16 code, int x, int y) {
  if (gamevp != nullptr) drawshape(gamevp, code, s16(x), s16(y));
}

void showhint(s16& flag, const char* text, s16 colour) {
  if (flag == 0) return;
  flag = 0;
  putbotmsg(text, colour);
}

s16 tileat(int x, int y) {
  if (x < 0 || x >= BOARD_XS || y < 0 || y >= BOARD_YS) return 0;
  return s16(bd[x][y] & CELL_TILE);
}

void changecell(int x, int y, int tile) {
  if (x < 0 || x >= BOARD_XS || y < 0 || y >= BOARD_YS) return;
  // A tile number no tile has (from a damaged board) becomes open air, as a board load does.
  const u16 t = tile >= 0 && tile < NUM_TILES ? u16(tile) : 0;
  puttile(s16(x), s16(y), t);
  modboard(s16(x), s16(y));
}

bool leveltextok(const char* text) {
  if (text == nullptr) return false;
  if (strnlen(text, NEWLEVEL_BYTES) >= size_t(NEWLEVEL_BYTES)) return false;
  switch (text[0]) {
    case 0:
    case '!':
      return true;
    case '*':
    case '#':
    case '&':
      return plain_name(text + 1);
    default:
      return plain_name(text);
  }
}

}  // namespace rysa

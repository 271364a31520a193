// The game as start-up leaves it before the menu, in VGA, without the set-up dialog or sound
// (for the demo recorder and the tests):
// the resident shape tables, the game window's layout, the keyboard handler, the tile and
// kind tables, an empty board and object table. Undone by end_vga_world.
#pragma once
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/shm.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "world/rinfo.h"
#include "world/rman.h"

namespace rysa {

inline void start_vga_world() {
  x_ourmode = kModeVga;
  gr_init();
  shm_init(xshafile);
  for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 14}) shm_want[t] = 1;
  shm_do();
  layout_windows();
  gc_init();
  initinfo();
  initobjinfo();
  initboard();
  initobjs();
}

inline void end_vga_world() {
  gc_exit();
  zapobjs();
  shm_exit();
  gr_exit();
  gamevp = cmdvp = statvp = nullptr;  // no game window laid out any more
}

}  // namespace rysa

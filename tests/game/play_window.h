// The game window on a machine of the test's: a video mode, a volume's shape file with the
// start-up tables, the tile and kind tables, and the window drawn as the play loop draws into
// it. Boards are loaded and played by the test.
#pragma once
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/shm.h"
#include "game/win.h"
#include "shell/verdan.h"
#include "world/rinfo.h"
#include "world/rman.h"

namespace rysa::test {

inline void open_play_window(wintype& win, u8 mode, const char* shape_file) {
  x_ourmode = mode;
  gr_init();
  shm_init(shape_file);
  for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 14}) shm_want[t] = 1;
  shm_do();
  defwin(&win, 0, 0, 19, 10, 4, 5, 1);
  gamevp = &win.inner;
  cmdvp = &win.upper;
  statvp = &win.lower;
  scrnxs = 15;
  scrnys = 11;
  initinfo();
  initobjinfo();
  setpagemode(0);
  clearvp(&mainvp);
  drawwin(&win);
}

inline void close_play_window() {
  zapobjs();
  shm_exit();
  gamevp = cmdvp = statvp = nullptr;
  dx1 = dy1 = fire1 = fire2 = key = fire1off = fire2off = 0;
}

}  // namespace rysa::test

// Every test starts with the game library, the world and the shell as a program finds them at
// load, as a test run alone does: an in-process program run, or a test before it, leaves
// modes, flags, tables and blocks of a machine that is gone. The build's sound module has a
// reset of its own (tests/game_worx, tests/game_sb).
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "game/config.h"
#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/grasm.h"
#include "game/grl.h"
#include "game/keyboard.h"
#include "game/macro.h"
#include "game/random.h"
#include "game/shm.h"
#include "game/sound.h"
#include "game/win.h"
#include "shell/design.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_cfg.h"
#include "shell/verdan_menu.h"
#include "shell/verdan_panels.h"
#include "shell/verdan_play.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/robj_util.h"
#include "world/rplayer.h"

namespace rysa {
namespace {

// Puts the globals of three layers back to their load values before a test begins. A listener,
// registered during static initialisation, is called by GoogleTest at the start of each test and
// runs the library, world and shell resets in turn. They write the globals directly and release
// nothing, so a global added to one of these layers needs a line here too.
template <typename T>
void zero(T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  // v is a reference, so sizeof gives the size of the whole array or struct; passing a pointer
  // would clear only the pointer itself.
  std::memset(static_cast<void*>(&v), 0, sizeof v);
}

void reset_game_library() {
  zero(cf);
  zero(path);
  nosnd = 0;
  dx1 = dy1 = fire1 = fire2 = key = fire1off = fire2off = 0;
  joyflag = joyxc = joyyc = joyxl = joyyu = joyxr = joyyd = 0;
  systime = 0;
  lasttick = 0;
  x_ourmode = kModeVga;
  pageshow = pagedraw = pagemode = pagelen = showofs = drawofs = 0;
  origmode = 3;
  pixelsperbyte = 1;
  zero(mainvp);
  default_vgapal(vgapal);
  pixvalue = 0;
  zero(cmtab);
  zero(keydown);
  k_shift = k_alt = bioscall = 0;
  oldint9 = nullptr;
  gamecount = 0;
  macptr = nullptr;
  maclen = macofs = 0;
  mactime = 1;
  zero(macfname);
  macrecord = macplay = macaborted = 0;
  macabort = 1;
  rnd_state = 1;
  zero(shm_want);
  // Table addresses are forgotten, not freed, because the machine that held the blocks may already
  // be gone.
  zero(shm_tbladdr);
  zero(shm_flags);
  zero(shm_fname);
  zero(shoffset);
  zero(shlen);
  zero(colortab);
  LOST = nullptr;
  // Zero is a valid file handle, so "no file open" has to be -1.
  shafile = -1;
  curhi = curback = 0;
  cursorchar = 0;
  vocflag = musicflag = 1;
}

void reset_world() {
  scrollxd = scrollyd = oldscrollxd = oldscrollyd = 0;
  zero(updtab);
  zero(updoverflow);
  numupdoverflow = 0;
  zero(bd);
  zero(info);
  zero(stateinfo);
  zero(objs);
  // Slot 0 is the player's and counts even in a cleared table; loops over the other objects start
  // at 1 and find none.
  numobjs = 1;
  objgeneration = 0;
  zero(kindmsg);
  zero(kindname);
  zero(kindxl);
  zero(kindyl);
  zero(kindflags);
  zero(kindtable);
  zero(kindscore);
  zero(scrnobjs);
  numscrnobjs = 0;
  oldx0 = oldy0 = 0;
  zero(botmsg);
  bottime = 0;
  statmodflg = 0;
  first_apple = first_key = first_touchgem = 0;
  first_opendoor = first_nokey = first_openmapdoor = first_nogem = first_switch = first_elev = 0;
  // Unlike the flags above, these two start set, so they can't join the zero chains.
  first_hitknight = first_knife = 1;
  zero(pl);
  zero(inv_first);
  fidgetnum = 0;
  lastwater = 0;
  drawspy = nullptr;
}

void reset_shell() {
  disy = 0;
  copyobj = 0;
  zero(tempname);
  zero(ourwin);
  // A test may point gamevp into a window of its own fixture, which would dangle once that fixture
  // is destroyed.
  gamevp = cmdvp = statvp = nullptr;
  zero(botvp);
  scrnxs = scrnys = 0;
  zero(levelwin);
  designflag = 0;
  zero(oldvgapal);
  zero(curlevel);
  lastslot = 0;
  zero(hiname);
  zero(hiscore);
  zero(savename);
  demonum = 0;
  botcol = 0;
  levelmsgclock = 0;
  zero(newlevel);
  gameover = oldlevelnum = turtle = debug = swrite = 0;
}

class ProgramReset : public ::testing::EmptyTestEventListener {
  // GoogleTest calls this before it constructs the fixture, so whatever a fixture's constructor
  // sets survives the reset.
  void OnTestStart(const ::testing::TestInfo&) override {
    reset_game_library();
    reset_world();
    reset_shell();
  }
};

// The variable exists only so that its initialiser runs before main, ahead of the first test. The
// listener list takes ownership of the new object and deletes it.
const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramReset);
  return true;
}();

}  // namespace
}  // namespace rysa

// Board files and saved games: a board is loaded, drawn and played for a few passes, then saved;
// the saved file, loaded and saved again, gives the same bytes. Then the board is the map: a
// level is entered from it (the map kept in the temporary file), the game is saved there with
// the map's copy, the level is left, and the saved game is restored. The input's length picks
// the video mode.
#include <cstring>

#include "fuzz/target.h"
#include "game/gr.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "shell/verdan_board.h"
#include "shell/verdan_play.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::fuzz {
namespace {

constexpr int kPasses = 4;

void setup() {
  start_world(xshafile);
  setpagemode(1);
}

// Enter pressed a little later, to end the level-entry text.
void press_enter_soon() {
  pc::Machine& m = machine();
  m.scheduler().at(m.now() + pc::ticks_from_ms(80), [&m] { m.keyboard().host_key(pc::Key::Enter, true); });
  m.scheduler().at(m.now() + pc::ticks_from_ms(100), [&m] { m.keyboard().host_key(pc::Key::Enter, false); });
}

void play_a_level() {
  press_enter_soon();
  std::strcpy(newlevel, "out2.ry1");
  leveldirective();
  const std::vector<u8> map = file_bytes(tempname);
  check(!map.empty(), "the map is not kept while a level is played");
  check(saveslot(0, "FUZZ"), "the game was not saved");
  check(file_bytes("ry1savem.0") == map, "the saved game's copy of the map is not the map");
  press_enter_soon();
  std::strcpy(newlevel, "!");
  leveldirective();
  check(file_bytes(tempname).empty(), "the temporary board is left after the level");
  loadslot(0);
  check(file_bytes(tempname) == map, "the restored game's map is not the map");
  check_blocks_owned();
}

void input(Bytes bytes) {
  screen_in_mode(mode_of(bytes), xshafile);
  setpagemode(1);
  const int open_before = files_open();
  put_file("fuzz.ry1", bytes);
  loadboard("fuzz.ry1");
  p_reenter(0);
  initinv();
  for (int pass = 0; pass < kPasses; ++pass) {
    updbkgnd();
    updobjs(1);
    updbotmsg();
    purgeobjs();
  }
  drawboard();
  refresh(pagemode);
  check_blocks_owned();
  saveboard("out1.ry1");
  const std::vector<u8> first = file_bytes("out1.ry1");
  loadboard("out1.ry1");
  saveboard("out2.ry1");
  check(file_bytes("out2.ry1") == first, "a saved board, read back and saved again, differs");
  check_blocks_owned();
  play_a_level();
  remove_file(tempname);
  check(files_open() == open_before, "a file was left open");
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)

// Board files and saved games: a board is loaded, drawn and played for a few passes, then saved;
// the saved file, loaded and saved again, gives the same bytes.
#include "fuzz/target.h"
#include "game/gr.h"
#include "shell/rvol.h"
#include "shell/verdan_board.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::fuzz {
namespace {

constexpr int kPasses = 4;

void setup() {
  start_screen(kModeVga, xshafile);
  initinfo();
  initobjinfo();
  initboard();
  initobjs();
  setpagemode(1);
}

void input(Bytes bytes) {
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
  check(files_open() == open_before, "a file was left open");
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)

// The tile file: read into the tile table; the tiles it names are laid over the first screen
// of the board, walked over by the player for a few passes and drawn. The input's length picks
// the video mode.
#include <vector>

#include "fuzz/target.h"
#include "game/gr.h"
#include "game/shm.h"
#include "pc/dos.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace rysa::fuzz {
namespace {

constexpr int kPasses = 4;

void setup() {
  start_screen(kModeVga, xshafile);
  initobjinfo();
  initinfo();
  initobjs();
  setpagemode(1);
}

void input(Bytes bytes) {
  screen_in_mode(mode_of(bytes), xshafile);
  setpagemode(1);
  // The game reads the tile file once; here each input replaces the names of the one before.
  const std::set<const void*> before = blocks_held();
  for (infotype& rec : info)
    if (before.contains(rec.name)) pc::dos_free(const_cast<char*>(rec.name));
  put_file(dmafile, bytes);
  initinfo();
  check_blocks_owned();

  const std::set<const void*> held = blocks_held();
  std::vector<u16> named;
  for (u16 t = 0; t < NUM_TILES; ++t)
    if (held.contains(info[t].name)) named.push_back(t);
  if (named.empty()) named.push_back(0);
  for (s16 x = 0; x < BOARD_XS; ++x)
    for (s16 y = 0; y < BOARD_YS; ++y) bd[x][y] = 0;
  std::size_t next = 0;
  for (s16 x = 0; x < scrnxs + 1; ++x)
    for (s16 y = 0; y < scrnys + 1; ++y) bd[x][y] = named[next++ % named.size()];

  initobjs();
  objs[0].x = 48;
  objs[0].y = 48;
  setorigin();
  for (int pass = 0; pass < kPasses; ++pass) {
    updbkgnd();
    updobjs(1);
    purgeobjs();
  }
  drawboard();
  refresh(pagemode);
  check_blocks_owned();
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)

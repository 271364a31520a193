// Shape files, in the build this target is linked with: every table loaded in the video mode
// the input's length picks, each shape drawn, and everything given back at the end.
#include "fuzz/target.h"
#include "game/gr.h"
#include "game/grl.h"
#include "game/shm.h"
#include "pc/bda.h"

namespace rysa::fuzz {
namespace {

constexpr int kMaxDraws = 512;

void setup() {}

void input(Bytes bytes) {
  constexpr u8 modes[] = {kModeCga, kModeEga, kModeVga};
  const u8 mode = modes[bytes.size() % 3];
  const u8 bios_mode = mode == kModeVga ? 0x13 : mode == kModeEga ? 0x0D : 0x04;
  if (x_ourmode != mode || machine().read8(pc::bda::kVideoMode) != bios_mode) {
    x_ourmode = mode;
    default_vgapal(vgapal);
    gr_init();
  }
  put_file("fuzz.sha", bytes);
  shm_init("fuzz.sha");
  for (int t = 1; t < kShapeTables; ++t) shm_want[t] = 1;
  shm_do();
  int draws = 0;
  for (int t = 1; t < kShapeTables && draws < kMaxDraws; ++t) {
    const u8* block = shm_tbladdr[t];
    if (block == nullptr || block == LOST) continue;
    const int count = (block[0] | block[1] << 8) / 4;
    for (int i = 0; i < count && i < 256 && draws < kMaxDraws; ++i, ++draws)
      drawshape(&mainvp, s16(t << 8 | i), s16(draws * 37 % 300 - 10), s16(draws * 53 % 190 - 10));
  }
  shm_exit();
  check(blocks_held().empty(), "a block is held after shm_exit");
  check(files_open() == 0, "a file is open after shm_exit");
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)

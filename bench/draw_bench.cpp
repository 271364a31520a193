// Cost of drawing a full play area (232x160 at (80,16)) of 16x16 shapes in each video mode:
// opaque tiles (the fast copy) and masked shapes (the per-pixel path), and a scroll step.
// Prints host time, virtual time and port accesses per frame.
#include <chrono>
#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "game/gr.h"
#include "game/grasm.h"
#include "game/grl.h"
#include "game/shm.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

using namespace rysa;

// Both numbers index shm_tbladdr and are shifted into bits 8 and up of the shape numbers passed to
// drawshape.
constexpr int kTiles = 1, kSprites = 2;

// A raw 8-bit table of `count` 16x16 shapes; masked shapes have a clear border and holes.
std::vector<u8> raw_table(int count, bool planar, bool masked, int colours) {
  // The header is the count byte and two zeros, then one 16-bit size per video mode, low byte
  // first, then the depth, flags and a zero. The shapes follow, each with its own width, height
  // and zero.
  std::vector<u8> raw = {u8(count), 0, 0};
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    const u32 size = u32(count) * (4 + shm_shape_bytes(mode, planar, 16, 16));
    raw.push_back(u8(size));
    raw.push_back(u8(size >> 8));
  }
  raw.insert(raw.end(), {8, u8(planar ? kFlagPlanar : 0), 0});
  for (int n = 0; n < count; ++n) {
    raw.insert(raw.end(), {16, 16, 0});
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool clear = masked && (x < 2 || x > 13 || y < 1 || (x + y + n) % 5 == 0);
        // Zero is kept for clear pixels, so the colour is taken modulo colours - 1 and then raised
        // by one. With 4 colours, x=3, y=1, n=0 gives 14 % 3 = 2, stored as 3.
        raw.push_back(clear ? 0 : u8(1 + (x * 3 + y * 5 + n) % (colours - 1)));
      }
  }
  return raw;
}

struct Figures {
  double host_us;
  double virtual_ms;
  double port_accesses;
};

Figures measure(pc::Machine& m, int frames, const std::function<void()>& frame) {
  const pc::Ticks v0 = m.now();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Port accesses aren't counted: the virtual ticks of a frame are divided by the cost of one
  // access, so other virtual time would show up in that figure too.
  const double ticks = double(m.now() - v0) / frames;
  return {host * 1e6 / frames, ticks * 1000.0 / double(pc::kPitHz),
          ticks / double(m.config().yield_cost)};
}

}  // namespace

int main() {
  struct Mode {
    const char* name;
    u8 mode;
    int colours;
  } modes[] = {{"CGA", kModeCga, 4}, {"EGA", kModeEga, 16}, {"VGA", kModeVga, 256}};
  // 232 pixels hold 14.5 columns of 16 and 160 hold exactly 10 rows, hence the 15 by 10 loops
  // below, whose last column is cut in half.
  vptype play{80, 16, 232, 160, 0, 0, 0, 0};
  const int frames = 200;
  std::printf("%-4s %-22s %10s %12s %14s\n", "mode", "frame", "host us", "virtual ms", "port accesses");
  for (const Mode& md : modes) {
    pc::Machine m;
    x_ourmode = md.mode;
    gr_init();
    std::vector<u8> scratch(kShapeScratchBytes);
    xlate_table(kTiles, std::span<const u8>(raw_table(8, true, false, md.colours)), scratch.data());
    xlate_table(kSprites, std::span<const u8>(raw_table(8, false, true, md.colours)), scratch.data());

    auto tiles = [&] {
      for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 15; ++col)
          drawshape(&play, s16(0x4000 | kTiles << 8 | (row + col) % 8), s16(col * 16), s16(row * 16));
    };
    // The offsets of 3 and 2 take the shapes off the 16-pixel grid. The last column starts at 227,
    // leaving 5 pixels inside the area, and the last row at 146, leaving 14 lines.
    auto sprites = [&] {
      for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 15; ++col)
          drawshape(&play, s16(kSprites << 8 | (row * col) % 8), s16(col * 16 + 3), s16(row * 16 + 2));
    };
    auto scroll_step = [&] { scrollvp(&play, 8, 0); };
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"150 opaque tiles", tiles}, {"150 masked shapes", sprites}, {"scroll 8 pixels", scroll_step}};
    for (const auto& [name, fn] : cases) {
      const Figures f = measure(m, frames, fn);
      std::printf("%-4s %-22s %10.1f %12.3f %14.0f\n", md.name, name, f.host_us, f.virtual_ms,
                  f.port_accesses);
    }
    for (int t : {kTiles, kSprites}) {
      // The table pointers are globals that outlive this pass's machine, so they are freed while
      // it still exists and cleared before the next mode builds its own.
      pc::dos_free(shm_tbladdr[t]);
      shm_tbladdr[t] = nullptr;
    }
  }
}

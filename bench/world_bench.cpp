// Cost of one pass of update tick and refresh on a busy board while the view scrolls: the
// player runs right and left across the board with the view following it (8 pixels a tick
// sideways, a few up or down), and 150 creatures move and are redrawn every tick.
// Prints host time, virtual time (a flip waits for the retrace) and port accesses per pass,
// and the objects updated a pass, in each mode and page mode.
#include <chrono>
#include <cstdio>
#include <span>
#include <vector>

#include "game/gr.h"
#include "game/grasm.h"
#include "game/grl.h"
#include "game/shm.h"
#include "game/win.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "shell/verdan.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"

namespace {

using namespace rysa;

constexpr int kTiles = 20, kSprites = 21;
constexpr int kCreatures = 150;

// A raw 8-bit table of `count` w x h shapes; masked shapes have a clear border and holes.
std::vector<u8> raw_table(int count, int w, int h, bool planar, bool masked, int colours) {
  std::vector<u8> raw = {u8(count), 0, 0};
  for (u8 mode : {kModeCga, kModeEga, kModeVga}) {
    const u32 size = u32(count) * (4 + shm_shape_bytes(mode, planar, u32(w), u32(h)));
    raw.push_back(u8(size));
    raw.push_back(u8(size >> 8));
  }
  raw.insert(raw.end(), {8, u8(planar ? kFlagPlanar : 0), 0});
  for (int n = 0; n < count; ++n) {
    raw.insert(raw.end(), {u8(w), u8(h), 0});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool clear = masked && (x < 1 || x > w - 2 || (x + y + n) % 5 == 0);
        raw.push_back(clear ? 0 : u8(1 + (x * 3 + y * 5 + n) % (colours - 1)));
      }
  }
  return raw;
}

// The player runs sideways and bobs up and down; the view follows it as the player's
// handler would ask.
s16 runner(s16 o, s16 msg, s16) {
  objtype& p = objs[o];
  if (msg == MSG_DRAW) {
    drawshape(gamevp, s16(kSprites << 8), p.x, p.y);
    return 0;
  }
  if (msg != MSG_UPDATE) return 0;
  if (p.x + p.xd < 200 || p.x + p.xd > 1800) p.xd = s16(-p.xd);
  ++p.statcount;
  const s16 dy = (p.statcount / 16) % 2 ? 3 : -3;
  p.x = s16(p.x + p.xd);
  p.y = s16(p.y + dy);
  scrollxd = p.xd;
  scrollyd = dy;
  return 1;
}

// Creatures pace back and forth and are redrawn every tick.
s16 pacer(s16 o, s16 msg, s16) {
  objtype& c = objs[o];
  if (msg == MSG_DRAW) {
    drawshape(gamevp, s16(kSprites << 8 | (1 + c.statcount % 7)), c.x, c.y);
    return 0;
  }
  if (msg != MSG_UPDATE) return 0;
  if (++c.statcount % 24 == 0) c.xd = s16(-c.xd);
  c.x = s16(c.x + c.xd);
  return 1;
}

void set_up_board() {
  for (int t = 0; t < NUM_TILES; ++t) info[t] = {s16(0x4000 | kTiles << 8 | t % 8), 0x4006, ""};
  for (int x = 0; x < BOARD_XS; ++x)
    for (int y = 0; y < BOARD_YS; ++y) bd[x][y] = u16((x * 7 + y * 3) % 8 | CELL_MARKS);
  initobjinfo();
  initobjs();
  kindmsg[PLAYER] = runner;
  kindmsg[BIGANT] = pacer;
  objs[0].x = 600;
  objs[0].y = 400;
  objs[0].xd = 8;
  for (int i = 0; i < kCreatures; ++i) {
    const s16 o = addobj(BIGANT, s16(200 + (i * 97) % 1600), s16(320 + (i * 37) % 200));
    objs[o].xd = i % 2 ? 1 : -1;
  }
  setorigin();
}

struct Figures {
  double host_us;
  double virtual_ms;
  double port_accesses;
  double active;  // objects updated a pass
};

Figures measure(pc::Machine& m, int passes, s16 paged) {
  const pc::Ticks v0 = m.now();
  const auto t0 = std::chrono::steady_clock::now();
  long active = 0;
  for (int i = 0; i < passes; ++i) {
    updobjs(1);
    active += numscrnobjs;
    refresh(paged);
    purgeobjs();
  }
  const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double ticks = double(m.now() - v0) / passes;
  return {host * 1e6 / passes, ticks * 1000.0 / double(pc::kPitHz), ticks / double(m.config().yield_cost),
          double(active) / passes};
}

}  // namespace

int main() {
  struct Mode {
    const char* name;
    u8 mode;
    int colours;
    s16 paged;
  } modes[] = {{"CGA", kModeCga, 4, 0}, {"EGA", kModeEga, 16, 1}, {"VGA", kModeVga, 256, 1},
               {"EGA", kModeEga, 16, 0}, {"VGA", kModeVga, 256, 0}};
  const int passes = 400;
  std::printf("Update and refresh, %d creatures, view scrolling 8 pixels sideways and 3 up or down\n",
              kCreatures);
  std::printf("%-4s %-12s %10s %12s %14s %8s\n", "mode", "pages", "host us", "virtual ms", "port accesses",
              "active");
  for (const Mode& md : modes) {
    pc::Machine m;
    x_ourmode = md.mode;
    gr_init();
    setpagemode(md.paged);
    wintype win{};
    defwin(&win, 0, 0, 19, 10, 4, 5, 1);
    gamevp = &win.inner;
    scrnxs = 15;
    scrnys = 11;
    std::vector<u8> scratch(kShapeScratchBytes);
    xlate_table(kTiles, std::span<const u8>(raw_table(8, 16, 16, true, false, md.colours)), scratch.data());
    xlate_table(kSprites, std::span<const u8>(raw_table(8, 16, 24, false, true, md.colours)), scratch.data());
    set_up_board();
    drawboard();

    const Figures f = measure(m, passes, md.paged);
    std::printf("%-4s %-12s %10.1f %12.3f %14.0f %8.1f\n", md.name, md.paged ? "two, flipped" : "one",
                f.host_us, f.virtual_ms, f.port_accesses, f.active);
    zapobjs();
    for (int t : {kTiles, kSprites}) {
      pc::dos_free(shm_tbladdr[t]);
      shm_tbladdr[t] = nullptr;
    }
    gamevp = nullptr;
  }
}

// Effects: the burst of debris (EXPL1) and the flash (EXPL2).
#include "world/rman.h"
#include "world/robj_util.h"

namespace rysa {

namespace {

constexpr s16 DEBRIS_LIFE = 40;
constexpr s16 DEBRIS_FALL_MAX = 12;
constexpr s16 FLASH_LIFE = 9;
constexpr s16 flash_frames[FLASH_LIFE] = {32, 31, 30, 29, 28, 29, 30, 31, 32};

}  // namespace

// Pieces that find no room in the table are not made; their three draws are taken all the
// same, so the sequence of random numbers does not depend on how full the table is.
void explode1(s16 x, s16 y, s16 count) {
  for (s16 i = 0; i < count; ++i) {
    const s16 o = addobj(EXPL1, x, y);
    const s16 xd = s16(rndn(7) - 3);
    const s16 yd = s16(rndn(11) - 8);
    const s16 variant = rndn(3);
    if (o == 0) continue;
    objs[o].xd = xd;
    objs[o].yd = yd;
    objs[o].stat = variant;
  }
}

s16 explode2(s16 o) {
  const objtype& at = objs[o];
  const s16 x = s16(at.x + (at.xl - kindxl[EXPL2]) / 2);
  const s16 y = s16(at.y + at.yl - kindyl[EXPL2]);
  return addobj(EXPL2, x, y);
}

// A piece of debris: stat its variant 0-2, cnt its age; it shrinks every 8 ticks.
s16 msg_expl1(s16 o, s16 msg, s16) {
  objtype& d = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      const s16 size = s16(clampidx(d.cnt, 0, DEBRIS_LIFE - 1) / 8);
      drawframe(o, s16(12 + wrapidx(d.stat, 3) - 3 * size));
      return 0;
    }
    case MSG_UPDATE:
      d.cnt = s16(d.cnt + 1);
      // An age outside 1..40 (read from a board) ends the piece as well.
      if (d.cnt < 1 || d.cnt >= DEBRIS_LIFE || !onscreen(o)) {
        killobj(o);
        return 1;
      }
      d.yd = s16(d.yd + 1);
      if (d.yd > DEBRIS_FALL_MAX) d.yd = DEBRIS_FALL_MAX;
      moveobj(o, s16(d.x + d.xd), s16(d.y + d.yd));
      return 1;
    default:
      return 0;
  }
}

// A flash: cnt its age; it grows to its largest frame and shrinks again.
s16 msg_expl2(s16 o, s16 msg, s16) {
  objtype& f = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, flash_frames[clampidx(f.cnt, 0, FLASH_LIFE - 1)]);
      return 0;
    case MSG_UPDATE:
      f.cnt = s16(f.cnt + 1);
      if (f.cnt < 1 || f.cnt >= FLASH_LIFE || !onscreen(o)) killobj(o);
      return 1;
    default:
      return 0;
  }
}

}  // namespace rysa

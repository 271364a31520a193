// Water creatures: they move only through cells that are water and passable.
#include <cstdlib>

#include "world/rman.h"
#include "world/robj_util.h"
#include "world/rplayer.h"

namespace rysa {

namespace {

constexpr s16 JELLY_SPEED_MAX = 6;
constexpr s16 jelly_frames[10] = {9, 10, 11, 12, 13, 14, 13, 12, 11, 10};
constexpr s16 badfish_frames[4] = {15, 16, 17, 16};

s16 clamp_speed(int v) { return clampidx(v, -JELLY_SPEED_MAX, JELLY_SPEED_MAX); }

// Tries the horizontal step, then the vertical one from where that left it; each blocked
// step reverses its speed.
void swim(s16 o) {
  objtype& f = objs[o];
  if (!fishdo(o, s16(f.x + f.xd), f.y)) f.xd = s16(-f.xd);
  if (!fishdo(o, f.x, s16(f.y + f.yd))) f.yd = s16(-f.yd);
}

}  // namespace

// Jellyfish: cnt phase 0-9 of its pulse; xd, yd drift by random steps, each within -6 to 6.
s16 msg_jellyfish(s16 o, s16 msg, s16 arg) {
  objtype& j = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, jelly_frames[wrapidx(j.cnt, 10)]);
      return 0;
    case MSG_TOUCH:
      if (arg == 0) {
        hitplayer(o);
      } else if (ismissile(arg)) {
        explode1(j.x, j.y, 20);
        killobj(o);
      }
      return 0;
    case MSG_UPDATE: {
      j.cnt = s16(j.cnt + 1);
      if (j.cnt >= 10) j.cnt = 0;
      const int mx = std::abs(int(j.xd)) < 3 ? 2 : 1;
      j.xd = clamp_speed(j.xd + (rndn(3) - 1) * mx);
      // Deliberately signed: every upward speed takes the doubled step, not only small ones.
      const int my = j.yd < 2 ? 2 : 1;
      j.yd = clamp_speed(j.yd + (rndn(3) - 1) * my);
      swim(o);
      return 1;
    }
    default:
      return 0;
  }
}

// Bad fish: cnt counts ticks (its last two bits pick the frame); it changes course now and
// then and blows bubbles.
s16 msg_badfish(s16 o, s16 msg, s16 arg) {
  objtype& f = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(badfish_frames[wrapidx(f.cnt, 4)] + (f.xd > 0 ? 3 : 0)));
      return 0;
    case MSG_TOUCH:
      if (arg == 0) {
        hitplayer(o);
      } else if (ismissile(arg)) {
        playerkill(o);
      }
      return 0;
    case MSG_UPDATE:
      f.cnt = s16(f.cnt + 1);
      if (rndn(20) == 0) {
        f.xd = s16(rndn(3) * 4 - 4);
        f.yd = f.xd == 0 ? s16(rndn(2) * 4 - 2) : s16(rndn(3) * 2 - 2);
      }
      swim(o);
      if (rndn(4) == 0) addobj(BUBBLE, s16(f.x + 6), s16(f.y - 2));
      return 1;
    default:
      return 0;
  }
}

// Bubble: cnt its size 0-2; it rises faster as it grows and bursts at the surface.
s16 msg_bubble(s16 o, s16 msg, s16) {
  objtype& b = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(6 + clampidx(b.cnt, 0, 2)));
      return 0;
    case MSG_UPDATE: {
      if (rndn(15) == 0) b.cnt = s16(b.cnt + 1);
      if (b.cnt > 2 || !onscreen(o)) {
        killobj(o);
        return 1;
      }
      const s16 wobble = s16(rndn(3) - 1);
      if (!fishdo(o, s16(b.x + wobble), s16(b.y - b.cnt - 1))) killobj(o);
      return 1;
    }
    default:
      return 0;
  }
}

// Sea rock: now and then lets a bubble go.
s16 msg_searock(s16 o, s16 msg, s16) {
  const objtype& r = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, 34);
      return 0;
    case MSG_UPDATE:
      if (rndn(12) != 0) return 0;
      addobj(BUBBLE, s16(r.x + 2), s16(r.y + 4));
      return 1;
    default:
      return 0;
  }
}

}  // namespace rysa

// Ground walkers: they crawl along floors, turn at walls and ledges, and bite the player.
#include <cstdlib>

#include "game/sound.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj_util.h"
#include "world/rplayer.h"

namespace rysa {

namespace {

constexpr s16 SND_STEP = 17;
constexpr s16 SND_LAND = 18;

// The touch of every walker: a bite when the player touches it.
s16 bite(s16 o, s16 arg) {
  if (arg == 0) hitplayer(o);
  return 0;
}

s16 player_side(s16 o) {
  s16 sx = 0, sy = 0;
  seekplayer(o, &sx, &sy);
  return sx;
}

// A toggle between 0 and 1; any other value read from a file counts as 1.
s16 toggled(s16 v) { return v == 0 ? 1 : 0; }

// The tick of a walker that stands `pause` ticks at every turn (stat counts them down) and
// steps through `phases` walk phases in cnt.
s16 pace(s16 o, s16 phases, s16 pause) {
  objtype& a = objs[o];
  if (a.stat != 0) {
    a.stat = s16(a.stat - 1);
    return 1;
  }
  a.cnt = s16(a.cnt + 1);
  if (a.cnt >= phases) a.cnt = 0;
  if (!crawl(o, a.xd, 0)) {
    a.stat = pause;
    a.xd = s16(-a.xd);
  }
  return 1;
}

}  // namespace

// Big ant: cnt walk phase 0-4, stat the five-tick pause at every turn.
s16 msg_bigant(s16 o, s16 msg, s16 arg) {
  objtype& a = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      if (a.stat == 0) {
        const s16 phase = wrapidx(a.cnt, 5);
        drawframe(o, a.xd <= 0 ? phase : s16(10 + phase));
      } else {
        const s16 turn = clampidx(a.stat, 1, 5);
        drawframe(o, a.xd < 0 ? s16(turn + 4) : s16(10 - turn));
      }
      return 0;
    }
    case MSG_TOUCH:
      return bite(o, arg);
    case MSG_UPDATE:
      return pace(o, 5, 5);
    default:
      return 0;
  }
}

// Ant: cnt walk phase 0-3, stat a two-tick turn.
s16 msg_ant(s16 o, s16 msg, s16 arg) {
  objtype& a = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      if (a.stat == 0) {
        const s16 phase = wrapidx(a.cnt, 4);
        drawframe(o, a.xd >= 0 ? phase : s16(5 + phase));
      } else {
        const s16 turn = clampidx(a.stat, 1, 2);
        drawframe(o, a.xd < 0 ? s16(14 - 5 * turn) : s16(5 * turn - 1));
      }
      return 0;
    }
    case MSG_TOUCH:
      return bite(o, arg);
    case MSG_UPDATE:
      return pace(o, 4, 2);
    default:
      return 0;
  }
}

// Inchworm: one step every fourth tick, statcount its shape (stretched or arched).
s16 msg_inchworm(s16 o, s16 msg, s16 arg) {
  objtype& w = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      const s16 shape = w.statcount != 0 ? 1 : 0;
      drawframe(o, w.xd >= 0 ? shape : s16(3 + shape));
      return 0;
    }
    case MSG_TOUCH:
      return bite(o, arg);
    case MSG_UPDATE:
      w.cnt = wrapidx(w.cnt + 1, 4);
      if (w.cnt != 0) return 0;
      w.statcount = toggled(w.statcount);
      if (!crawl(o, w.xd, 0)) w.xd = s16(-w.xd);
      return 1;
    default:
      return 0;
  }
}

// Slug: stat 0 walking; at a wall it turns through stat 1 to 5, one step every other tick.
s16 msg_bobslug(s16 o, s16 msg, s16 arg) {
  objtype& s = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      const s16 step = clampidx(s.stat, 0, 6);
      drawframe(o, s.xd > 0 ? step : s16(6 - step));
      return 0;
    }
    case MSG_TOUCH:
      return bite(o, arg);
    case MSG_UPDATE:
      if (s.stat == 0) {
        if (!crawl(o, s.xd, 0)) s.stat = 1;
        return 1;
      }
      s.statcount = toggled(s.statcount);
      if (s.statcount == 1) return 0;
      s.stat = s16(s.stat + 1);
      if (s.stat >= 6) {
        s.stat = 0;
        s.xd = s16(-s.xd);
      }
      return 1;
    default:
      return 0;
  }
}

// Fat guard: cnt 0-15, acts every other tick and now and then turns toward the player.
s16 msg_fatso(s16 o, s16 msg, s16 arg) {
  static constexpr s16 frames[4] = {0, 1, 2, 1};
  objtype& f = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(frames[wrapidx(f.cnt, 16) / 4] + (f.xd > 0 ? 3 : 0)));
      return 0;
    case MSG_TOUCH:
      return bite(o, arg);
    case MSG_UPDATE:
      f.cnt = s16(f.cnt + 1);
      if (f.cnt >= 16) f.cnt = 0;
      if (f.cnt & 1) return 0;
      if (rndn(30) == 0) {
        f.xd = s16(4 * player_side(o));
        f.yd = 0;
      }
      if (crawl(o, f.xd, 0)) {
        snd_play(1, SND_STEP);
      } else {
        f.xd = s16(-f.xd);
      }
      return 1;
    default:
      return 0;
  }
}

// Guard: cnt 0-7; extra 1 once bribed with the bag of coins, and harmless from then on.
s16 msg_roman(s16 o, s16 msg, s16 arg) {
  objtype& r = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      const s16 phase = wrapidx(r.cnt, 8);
      drawframe(o, r.xd <= 0 ? phase : s16(8 + phase));
      return 0;
    }
    case MSG_TOUCH:
      if (r.extra == 0) bite(o, arg);
      return 0;
    case MSG_UPDATE:
      r.cnt = wrapidx(r.cnt + 1, 8);
      if (rndn(30) == 0) {
        r.yd = 0;
        r.xd = s16(std::abs(int(r.xd)) * player_side(o));
      }
      if (crawl(o, r.xd, 0)) {
        snd_play(1, SND_STEP);
      } else {
        r.xd = s16(-r.xd);
      }
      return 1;
    default:
      return 0;
  }
}

// Crab: cnt 0-3; stat 0 walking, otherwise climbing a vine; it changes between the two only
// on whole cells.
s16 msg_crab(s16 o, s16 msg, s16 arg) {
  objtype& c = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, wrapidx(c.cnt, 4));
      return 0;
    case MSG_TOUCH:
      return bite(o, arg);
    case MSG_UPDATE:
      c.cnt = wrapidx(c.cnt + 1, 4);
      if (c.stat == 0) {
        if (c.xd == 0) c.xd = s16(rndn(2) * 8 - 4);
        if ((c.x & 15) == 0 && cando(o, c.x, c.y, TF_NOVINE) == 0 && rndn(2) == 0) c.stat = 1;
        if (c.stat == 0 && !crawl(o, c.xd, 0)) c.xd = s16(-c.xd);
      }
      if (c.stat != 0) {
        if (c.yd == 0) c.yd = s16(rndn(2) * 4 - 2);
        if (!justmove(o, c.x, s16(c.y + c.yd))) {
          c.yd = s16(-c.yd);
          justmove(o, c.x, s16(c.y + c.yd));
        }
        if ((c.y & 15) == 0) {
          if (crawl(o, c.xd, 0)) {
            c.stat = 0;
          } else if (crawl(o, s16(-c.xd), 0)) {
            c.stat = 0;
            c.xd = s16(-c.xd);
          }
        }
      }
      return 1;
    default:
      return 0;
  }
}

// Bunny and frog: stat 0 waiting (cnt counts the ticks), otherwise jumping toward the player.
s16 msg_frog(s16 o, s16 msg, s16 arg) {
  objtype& f = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      s16 frame = f.xd < 0 ? 3 : 0;
      if (f.stat != 0) frame = s16(frame + (f.yd <= 0 ? 1 : 2));
      drawframe(o, frame);
      return 0;
    }
    case MSG_TOUCH:
      return bite(o, arg);
    case MSG_UPDATE: {
      if (f.stat == 0) {
        f.cnt = s16(f.cnt + 1);
        if (f.cnt <= 16) return 0;
        f.stat = 1;
        f.xd = s16(4 * player_side(o));
        f.yd = -10;
        return 1;
      }
      f.yd = s16(f.yd + 1);
      if (f.yd > 12) f.yd = 10;
      const s16 r = trymove(o, s16(f.x + f.xd), s16(f.y + f.yd));
      if (r == 1 || r == 2) return 1;
      if (f.yd < 0) {
        f.yd = 0;
        return 1;
      }
      trymove(o, s16(f.x + f.xd), s16(((f.y + f.yd) & ~15) + 16 - f.yl));
      f.xd = player_side(o);
      f.stat = 0;
      f.cnt = 0;
      snd_play(1, SND_LAND);
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace rysa

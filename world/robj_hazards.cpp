// Hazards and guardians: the zapper, flames, the boulder, bolls, the hanging weight, the knight
// statue, the skull and the vine spider. None of them can be killed.
#include "game/macro.h"
#include "game/sound.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj_util.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

s16 first_hitknight = 1;

namespace {

constexpr s16 SND_BOLL_BOUNCE = 9;
constexpr s16 SND_LUMA_BOUNCE = 28;
constexpr s16 SND_SKULL_WAKES = 33;
constexpr s16 SND_BOULDER_LANDS = 45;

constexpr s16 ZAPPER_PHASES = 5;
constexpr s16 FIRE_LIFE = 12;
constexpr s16 BOULDER_SHAPE = 0x0E18;  // four rolling frames in the items table
constexpr s16 BOULDER_FALL_MAX = 12;
constexpr s16 BOLL_SPEED_MAX = 12;
constexpr s16 BOLL_REACH = 96;
constexpr s16 BOLL_PULL = 4;
constexpr s16 LUMA_FALL_MAX = 16;
constexpr s16 KNIGHT_SWING = 10;
constexpr s16 KNIGHT_DEADLY = 6;

constexpr s16 boll_size[6] = {4, 6, 8, 10, 12, 14};
constexpr s16 knight_frames[11] = {0, 0, 1, 2, 3, 4, 4, 3, 2, 1, 0};
constexpr s16 knight_dx[11] = {8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 8};
constexpr s16 skull_jaw[4] = {0, 1, 2, 1};
constexpr s16 skull_eye[8] = {3, 4, 5, 6, 7, 6, 5, 4};

s16 clampspeed(int v, int max) { return clampidx(v, -max, max); }

// The size class of a boll, 0-5, whatever a board file stored.
s16 bollclass(const objtype& b) { return clampidx(b.cnt, 0, 5); }

// The nearest boll of a bigger class among this tick's active objects, within reach; the first
// found of equal distances. 0: none.
s16 bolltarget(s16 o) {
  s16 best = 0, bestdist = BOLL_REACH;
  for (s16 i = 0; i < numscrnobjs; ++i) {
    const s16 t = scrnobjs[i];
    if (objs[t].kind != BOLL || objs[t].cnt <= objs[o].cnt) continue;
    const s16 dist = vectdist(t, o);
    if (dist < bestdist) {
      best = t;
      bestdist = dist;
    }
  }
  return best;
}

}  // namespace

// Zapper: cnt phase 0-4; it hurts the player hard on every touch. Only her own touch counts:
// a knife, a token or a device lying over it hurts nobody.
s16 msg_zapper(s16 o, s16 msg, s16 arg) {
  objtype& z = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(0x4000 + wrapidx(z.cnt, ZAPPER_PHASES)));
      return 0;
    case MSG_TOUCH:
      if (arg == 0) p_ouch(16, 2);
      return 0;
    case MSG_UPDATE:
      z.cnt = s16(z.cnt + 1);
      if (z.cnt >= ZAPPER_PHASES) z.cnt = 0;
      return 1;
    default:
      return 0;
  }
}

// Flame from an emitter tile: cnt its age; yd > 0 hangs downward; stat 1 once it has burnt
// the player, which it does only once.
s16 msg_fire(s16 o, s16 msg, s16 arg) {
  objtype& f = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(clampidx(f.cnt, 0, FIRE_LIFE - 1) / 2 + (f.yd > 0 ? 6 : 0)));
      return 0;
    case MSG_TOUCH:
      if (arg == 0 && f.stat != 1) {
        p_ouch(2, 0);
        explode2(0);
        f.stat = 1;
      }
      return 0;
    case MSG_UPDATE:
      f.cnt = s16(f.cnt + 1);
      if (f.cnt >= FIRE_LIFE || f.cnt < 0) killobj(o);
      return (f.cnt & 1) == 0 ? 1 : 0;
    default:
      return 0;
  }
}

// Boulder: falls where nothing holds it, then rolls toward the player and back from walls;
// cnt its rolling phase 0-3.
s16 msg_boulder(s16 o, s16 msg, s16 arg) {
  objtype& b = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawcode(s16(BOULDER_SHAPE + wrapidx(b.cnt, 4)), b.x, b.y);
      return 0;
    case MSG_TOUCH:
      if (arg == 0) hitplayer(o);
      return 0;
    case MSG_UPDATE: {
      constexpr s16 AIR = TF_PASS | TF_NOFLOOR;
      if (cando(o, b.x, s16(b.y + 1), AIR) == AIR) {
        b.yd = s16(b.yd + 2);
        if (b.yd > BOULDER_FALL_MAX) b.yd = BOULDER_FALL_MAX;
        if (trymove(o, s16(b.x + b.xd), s16(b.y + b.yd)) != 1) {
          trymove(o, b.x, s16((b.y + b.yd - 1) & ~15));
          b.xd = 0;
        }
        return 1;
      }
      if (b.yd != 0) snd_play(2, SND_BOULDER_LANDS);
      b.yd = 0;
      if (b.xd == 0) {
        s16 sx = 0, sy = 0;
        seekplayer(o, &sx, &sy);
        b.xd = s16(4 * sx);
      }
      b.cnt = wrapidx(b.cnt + (b.xd > 0 ? 1 : -1), 4);
      if (trymove(o, s16(b.x + b.xd), b.y) != 1) b.xd = s16(-b.xd);
      return 1;
    }
    default:
      return 0;
  }
}

// Boll: cnt its size class 0-5. Smaller bolls are drawn toward a bigger one nearby; alone, a
// boll speeds up sideways and falls, bouncing off floors and walls.
s16 msg_boll(s16 o, s16 msg, s16 arg) {
  objtype& b = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, bollclass(b));
      return 0;
    case MSG_TOUCH:
      if (arg == 0) hitplayer(o);
      return 0;
    case MSG_UPDATE: {
      b.xl = b.yl = boll_size[bollclass(b)];
      s16 ax = b.xd, ay = 1;
      const s16 target = bolltarget(o);
      if (target != 0) pointvect(target, o, &ax, &ay, BOLL_PULL);
      b.xd = clampspeed(b.xd + ax, BOLL_SPEED_MAX);
      b.yd = clampspeed(b.yd + ay, BOLL_SPEED_MAX);
      if (!justmove(o, s16(b.x + b.xd), b.y)) b.xd = s16(-b.xd);
      if (!justmove(o, b.x, s16(b.y + b.yd)) &&
          !justmove(o, b.x, s16(((b.y + b.yd) & ~15) + 16 - b.yl))) {
        b.yd = s16(-b.yd);
        snd_play(1, SND_BOLL_BOUNCE);
      }
      return 1;
    }
    default:
      return 0;
  }
}

// Hanging weight: xd the picture as placed; stat 0 held, 1 released by a trigger. Released, it
// falls and bounces lower each time until it rests.
s16 msg_luma(s16 o, s16 msg, s16) {
  objtype& l = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, wrapidx(l.xd, 4));
      return 0;
    case MSG_TRIGGER:
      l.stat = 1;
      return 0;
    case MSG_UPDATE:
      if (l.stat == 0) return 0;
      l.yd = s16(l.yd + 2);
      if (l.yd > LUMA_FALL_MAX) l.yd = LUMA_FALL_MAX;
      if (justmove(o, l.x, s16(l.y + l.yd))) return 1;
      l.yd = s16(2 - l.yd);
      if (l.yd == 0) return 0;
      snd_play(2, SND_LUMA_BOUNCE);
      return 1;
    default:
      return 0;
  }
}

// Knight statue: statcount its sword position 0-9, xd the position it moves toward; stat 1
// while the sword is at its deadly position. The sword only ever moves forward.
s16 msg_knight(s16 o, s16 msg, s16 arg) {
  objtype& k = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      const s16 pos = clampidx(k.statcount, 0, KNIGHT_SWING);
      drawframe_at(o, knight_frames[pos], s16(k.x + knight_dx[pos]), k.y);
      return 0;
    }
    case MSG_TRIGGER:
      k.xd = KNIGHT_SWING;
      return 0;
    case MSG_TRIGOFF:
      k.xd = 0;
      return 0;
    case MSG_TRIGON:
      k.xd = KNIGHT_DEADLY;
      return 0;
    case MSG_TOUCH:
      if (arg == 0) {
        if (k.stat == 1) {
          putbotmsg(xknightmsg, 7);
          p_ouch(16, 2);
        }
      } else if (ismissile(arg) && first_hitknight != 0) {
        putbotmsg("YOUR FEEBLE ATTEMPT FAILS.", 2);
        first_hitknight = 0;
      }
      return 0;
    case MSG_UPDATE:
      k.stat = k.statcount == KNIGHT_DEADLY ? 1 : 0;
      if ((gamecount & 1) == 0 || k.statcount == k.xd) return 0;
      k.statcount = s16(k.statcount + 1);
      if (k.statcount >= KNIGHT_SWING) {
        k.statcount = 0;
        k.xd = 0;
      }
      return 1;
    default:
      return 0;
  }
}

// Skull: stat 0 asleep, otherwise awake; statcount its phase 0-7. A trigger wakes it for good:
// its jaw works and its eyes glow.
s16 msg_skull(s16 o, s16 msg, s16) {
  objtype& s = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      const s16 phase = wrapidx(s.statcount, 8);
      drawframe(o, skull_jaw[(phase / 2) % 4]);
      if (s.stat != 0) {
        drawframe_at(o, skull_eye[phase], s.x, s16(s.y + 5));
        drawframe_at(o, skull_eye[(phase + 4) % 8], s16(s.x + 10), s16(s.y + 6));
      }
      return 0;
    }
    case MSG_TRIGGER:
      if (s.stat == 0) {
        s.stat = 1;
        s.statcount = 0;
        snd_play(4, SND_SKULL_WAKES);
      }
      return 0;
    case MSG_UPDATE:
      if (s.stat == 0) return 0;
      s.statcount = wrapidx(s.statcount + 1, 8);
      return 1;
    default:
      return 0;
  }
}

// Vine spider: runs up and down its vine (yd 2 or -2, cnt phase 0-7), turning where the vine
// ends; walls do not stop it. It knocks the player off the vine and bites.
s16 msg_vineclimb(s16 o, s16 msg, s16 arg) {
  objtype& v = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(wrapidx(v.cnt, 8) / 2));
      return 0;
    case MSG_TOUCH:
      if (arg == 0) {
        objtype& p = objs[0];
        if ((statflags(p.stat) & ST_SAFE) == 0) {
          if (!justmove(0, s16(p.x - 8), p.y)) justmove(0, s16(p.x + 8), p.y);
          p.stat = 0;
          p.substat = 0;
        }
        hitplayer(o);
      }
      return 0;
    case MSG_UPDATE:
      v.cnt = wrapidx(v.cnt + 1, 8);
      if (v.yd == 0) v.yd = 2;
      if (objdo(o, v.x, s16(v.y + v.yd), TF_NOVINE) != 0) {
        v.yd = s16(-v.yd);
      } else {
        moveobj(o, v.x, s16(v.y + v.yd));
      }
      return 1;
    default:
      return 0;
  }
}

}  // namespace rysa

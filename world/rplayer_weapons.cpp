// The heroine's missiles: the knife that comes back, the spinning blade, the bird's fire
// bullet and the fish's bullet.
#include <algorithm>
#include <array>

#include "game/grl.h"
#include "game/sound.h"
#include "world/rman.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

s16 first_knife = 1;

namespace {

constexpr s16 MAX_KNIVES = 3;
constexpr s16 KNIFE_JUST_THROWN = 10;  // flight ticks in which she cannot catch it
constexpr s16 KNIFE_TURNS = 14;        // after this many it homes on her
constexpr s16 KNIFE_FLIGHT = 64;
constexpr s16 KNIFE_DROPPING = -1;
constexpr s16 BLADE_LIFE = 64;
constexpr s16 BLADE_CATCHABLE = 7;
constexpr s16 BLADE_RANGE = 96;
constexpr s16 BLADE_WALL_COST = 10;
constexpr s16 BULLET_LIFE = 80;

constexpr s16 SND_KNIFE_BACK = 7;
constexpr s16 SND_KILL = 10;
constexpr s16 SND_BLADE_BUMP = 35;

// The fire bullet's wobble, by phase.
constexpr std::array<s16, 20> kWobble = {3,  2,  1,  1,  0,  -1, -1, -2, -2, -3,
                                         -3, -2, -2, -1, -1, 0,  1,  1,  2,  3};

s16 sign(s16 v) { return s16((v > 0) - (v < 0)); }

bool kind_has(s16 o, u16 flag) {
  return o >= 0 && o < OBJ_TABLE && (kindflagsof(objs[o].kind) & flag) != 0;
}

void draw_frame(s16 o, s16 frame) {
  const objtype& obj = objs[o];
  if (gamevp != nullptr) drawshape(gamevp, s16(kindtable[obj.kind] * 256 + frame), obj.x, obj.y);
}

// A missile's kill: points and removal of the victim, and the sound.
void missile_kill(s16 victim) {
  playerkill(victim);
  snd_play(3, SND_KILL);
}

// A trymove result by (dx, dy) that moved nothing: none of the move was possible, or only a
// part of it that goes nowhere (the vertical part of a straight throw into a wall, the sideways
// part of a drop onto the floor). The knife then stops instead of hovering where it is.
bool stopped(s16 moved, s16 dx, s16 dy) {
  return moved == 0 || (moved == 2 && dy == 0) || (moved == 4 && dx == 0);
}

s16 knife_update(s16 o) {
  objtype& k = objs[o];
  if (k.statcount > 0) {
    k.statcount = s16(k.statcount + 1);
    if (k.statcount > KNIFE_TURNS) {
      s16 sx = 0, sy = 0;
      seekplayer(o, &sx, &sy);
      k.xd = std::clamp<s16>(s16(k.xd + sx), -8, 8);
      k.yd = std::clamp<s16>(s16(k.yd + sy), -4, 4);
    }
    const s16 moved = trymove(o, s16(k.x + k.xd), s16(k.y + k.yd));
    if (stopped(moved, k.xd, k.yd) || k.statcount > KNIFE_FLIGHT) k.statcount = KNIFE_DROPPING;
    return 1;
  }
  if (k.statcount == KNIFE_DROPPING) {
    if (stopped(trymove(o, k.x, s16(k.y + 1)), 0, 1)) k.statcount = 0;
    return 1;
  }
  return 0;  // lying still
}

void knife_touch(s16 o, s16 other) {
  objtype& k = objs[o];
  if (other == 0) {
    if (k.statcount >= 1 && k.statcount <= KNIFE_JUST_THROWN) return;
    if (invcount(INV_KNIFE) >= MAX_KNIVES) return;
    addinv(INV_KNIFE);
    snd_play(2, SND_KNIFE_BACK);
    killobj(o);
    if (first_knife != 0) {
      first_knife = 0;
      putbotmsg("YOU FOUND A KNIFE!", 2);
    }
    return;
  }
  if (k.statcount > 0 && kind_has(other, KF_KNIFE)) {
    k.xd = 0;
    k.yd = 0;
    k.statcount = KNIFE_TURNS + 1;  // turns home at once
    missile_kill(other);
  }
}

// The nearest creature the blade can kill among this tick's active objects, or 0.
s16 blade_target(s16 o) {
  s16 best = 0;
  s16 best_dist = BLADE_RANGE;
  const s16 n = std::clamp<s16>(numscrnobjs, 0, MAX_SCRNOBJS);
  for (s16 i = 0; i < n; ++i) {
    const s16 t = scrnobjs[i];
    if (t <= 0 || t >= OBJ_TABLE || !kind_has(t, KF_BLADE)) continue;
    const s16 d = vectdist(t, o);
    if (d < best_dist) {
      best = t;
      best_dist = d;
    }
  }
  return best;
}

s16 blade_update(s16 o) {
  objtype& b = objs[o];
  b.cnt = s16((b.cnt + sign(b.xd)) & 3);  // spins the way it flies
  b.substat = s16(b.substat + 1);
  if (b.substat >= BLADE_LIFE || onscreen(o) == 0) {
    killobj(o);
    return 0;
  }
  s16 steer = 0;
  if (const s16 t = blade_target(o); t != 0) {
    s16 vy = 0;
    pointvect(t, o, &steer, &vy, 3);
  }
  b.xd = std::clamp<s16>(s16(b.xd + steer), -12, 12);
  b.yd = std::clamp<s16>(s16(b.yd + 1), -12, 12);
  b.substat = s16(b.substat + BLADE_WALL_COST * trybreakwall(o, s16(b.x + b.xd), s16(b.y + b.yd)));
  if (justmove(o, s16(b.x + b.xd), b.y) == 0) b.xd = s16(-b.xd);
  if (justmove(o, b.x, s16(b.y + b.yd)) == 0) {
    snd_play(1, SND_BLADE_BUMP);
    const s16 t = s16(((b.y + b.yd) & ~15) + 16 - b.yl);
    if (t == b.y || justmove(o, b.x, t) == 0) b.yd = s16(-b.yd);
  }
  if (justmove(o, b.x, b.y) == 0) killobj(o);  // stuck inside a wall
  return 1;
}

void blade_touch(s16 o, s16 other) {
  if (other == 0) {
    if (objs[o].substat > BLADE_CATCHABLE) killobj(o);  // caught; the blade item stays held
    return;
  }
  if (kind_has(other, KF_BLADE)) {
    killobj(o);
    missile_kill(other);
  }
}

s16 firebullet_update(s16 o) {
  objtype& b = objs[o];
  if (onscreen(o) == 0) {
    killobj(o);
    return 0;
  }
  b.cnt = s16((b.cnt + 1) & 3);
  b.stat = s16(b.stat + 1);
  if (b.stat < 0 || b.stat >= s16(kWobble.size())) b.stat = 0;
  trybreakwall(o, s16(b.x + b.xd), s16(b.y + b.yd));
  justmove(o, b.x, s16(b.y + b.yd + kWobble[size_t(b.stat)]));
  if (justmove(o, s16(b.x + b.xd), b.y) == 0) {
    killobj(o);  // hit a wall
    return 1;
  }
  b.substat = s16(b.substat + 1);
  if (b.substat >= BULLET_LIFE) killobj(o);
  return 1;
}

}  // namespace

s16 msg_knife(s16 o, s16 msg, s16 arg) {
  switch (msg) {
    case MSG_DRAW: draw_frame(o, 0); return 0;
    case MSG_TOUCH: knife_touch(o, arg); return 0;
    case MSG_UPDATE: return knife_update(o);
    default: return 0;
  }
}

s16 msg_spinblad(s16 o, s16 msg, s16 arg) {
  switch (msg) {
    case MSG_DRAW: draw_frame(o, s16(objs[o].cnt & 3)); return 0;
    case MSG_TOUCH: blade_touch(o, arg); return 0;
    case MSG_UPDATE: return blade_update(o);
    default: return 0;
  }
}

s16 msg_firebullet(s16 o, s16 msg, s16 arg) {
  switch (msg) {
    case MSG_DRAW: draw_frame(o, s16(objs[o].cnt & 3)); return 0;
    case MSG_TOUCH:
      if (kind_has(arg, KF_KNIFE)) {
        killobj(o);
        missile_kill(arg);
      }
      return 0;
    case MSG_UPDATE: return firebullet_update(o);
    default: return 0;
  }
}

// No touch of its own: creatures that react to player missiles do so in their handlers.
s16 msg_fishbullet(s16 o, s16 msg, s16) {
  switch (msg) {
    case MSG_DRAW: draw_frame(o, objs[o].xd > 0 ? 22 : 21); return 0;
    case MSG_UPDATE:
      if (onscreen(o) == 0) {
        killobj(o);
        return 0;
      }
      if (justmove(o, s16(objs[o].x + objs[o].xd), objs[o].y) == 0) killobj(o);
      return 1;
    default: return 0;
  }
}

}  // namespace rysa

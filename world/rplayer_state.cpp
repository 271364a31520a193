// The heroine in her own form: walking, jumping, climbing, looking, throwing, rising and dying.
#include <algorithm>
#include <array>

#include "game/gamectrl.h"
#include "game/grl.h"
#include "game/random.h"
#include "game/sound.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

// The idle remark and idle animation chosen last.
s16 fidgetnum = 0;
const s16 fidgetseq[4][4] = {{19, 19, 19, 19}, {19, 16, 18, 16}, {19, 16, 18, 16}, {18, 18, 18, 18}};

namespace {

// Values of stat for object 0; 4 and 5 must stay equal to STAT_RISING and STAT_DYING in
// rplayer.cpp, which start those states.
enum : s16 { ST_WALK = 0, ST_AIR = 2, ST_CLIMB = 3, ST_RISE = 4, ST_DIE = 5 };

constexpr std::array<s16, 7> kClimbFrame = {24, 24, 25, 26, 26, 25, 25};
// Pixels climbed on leaving each phase: going up, the phases run 0, 5, 4, 3, 2, 1 and add
// 4+4+4+6+0+0 = 18 pixels a cycle.
constexpr std::array<s16, 7> kClimbStep = {4, 0, 0, 6, 4, 4, 0};
constexpr std::array<s16, 21> kLyingFrame = {72, 73, 72, 73, 72, 72, 73, 72, 73, 73, 72,
                                             72, 72, 73, 73, 73, 74, 74, 74, 74, 74};

constexpr s16 kDustTable = 14;
constexpr s16 kFallSpeed = 16;
constexpr s16 kBagCnt = 6;

constexpr s16 SND_JUMP = 1;
constexpr s16 SND_LAND = 2;
constexpr s16 SND_KNIFE = 3;
constexpr s16 SND_EMPTY = 8;
constexpr s16 SND_BLADE = 34;

// One tick's results: whether to redraw, and the look request for the view.
struct Tick {
  s16 redraw = 0;
  s16 look = 0;
};

bool aligned(const objtype& p) { return (p.x & 15) == 0; }

// The facing as a direction. The frog form leaves its last step (4 or 8) in the facing word;
// throws and the dropped bag go one place beside her all the same.
s16 facing(const objtype& p) { return s16((p.extra > 0) - (p.extra < 0)); }
s16 cell_floor(s16 y) { return s16(y & ~15); }

void drop_bag(const objtype& p) {
  if (key != 32 || invcount(INV_COINS) <= 0) return;
  const s16 t = addobj(TOKEN, s16(p.x + 16 * facing(p)), s16(p.y + 16));
  if (t == 0) return;
  objs[t].cnt = kBagCnt;
  if (trymove(t, objs[t].x, objs[t].y) == 0) {
    killobj(t);
    return;
  }
  // Older bags go only once the new one has found room, so a blocked drop leaves the earlier bag
  // lying.
  for (s16 o = 1; o < std::min<s16>(numobjs, MAX_OBJS); ++o) {
    if (o != t && objs[o].kind == TOKEN && objs[o].cnt == kBagCnt) killobj(o);
  }
}

// Here yd is the look up or down, not a speed, and xd the walking direction. statcount has three
// uses: below 0 it is the rest of a landing crouch, which ignores steps but still allows a jump;
// while she walks it counts ticks since the last step; while she stands it counts idle time.
void walk_tick(Tick& r) {
  objtype& p = objs[0];
  if (cando(0, p.x, p.y, 1) == 0) {
    p.substat = -1;
    p.extra = 0;
  }
  if (p.yd != 0) {
    p.yd = s16(p.yd > 0 ? p.yd - 1 : p.yd + 1);
    r.redraw = 1;
  }
  if (p.statcount < 0) {
    r.redraw = 1;
    if (p.statcount == -1) p.statcount = 3;
  } else if (p.xd == 0) {
    if (dx1 != 0) {
      p.substat = 7;
      p.xd = dx1;
      p.statcount = 0;
      r.redraw = 1;
      return;  // straight to the tail: the first step comes next tick
    }
    if (p.statcount > 300) {
      p.extra = 0;
      p.statcount = 20;
      r.redraw = 1;
    } else if (p.statcount >= 268) {
      r.redraw = 1;
    } else if (p.statcount == 258) {
      fidgetnum = s16(rnd() % 4);
      putbotmsg(fidgetmsg[fidgetnum], 2);
      bottime = 25;
    } else if (p.statcount == 3) {
      r.redraw = 1;
    }
  } else if (dx1 == p.xd) {
    if (cando(0, s16(p.x + 8 * dx1), p.y, 1) != 0) {
      p.x = s16(p.x + 8 * dx1);
      p.yd = 0;
    }
    p.substat = s16((p.substat + 1) & 7);
    p.statcount = 0;
    r.redraw = 1;
  } else if (dx1 == -p.xd) {
    // Turning costs a tick: she first stands facing the old way, and the new direction is taken up
    // on the next one.
    p.extra = p.xd;
    p.xd = 0;
    p.statcount = 4;
    r.redraw = 1;
  } else if (p.statcount >= 2 && p.substat != 0) {
    p.xd = 0;
    p.substat = 0;
    p.statcount = 0;
    r.redraw = 1;
  }

  // Walked off the floor: the next row offers none.
  if (cando(0, p.x, s16(cell_floor(p.y) + 16), 3) == 3) {
    p.stat = ST_AIR;
    p.yd = 0;
    p.substat = 0;
    r.redraw = 1;
  }
  drop_bag(p);
  if (fire1 != 0) {
    fire1off = 1;
    p.stat = ST_AIR;
    // Two jump items give -24. air_tick waits two ticks and then adds 2 before it moves her, so a
    // plain jump starts with 14 pixels.
    p.yd = s16(-(16 + 4 * invcount(INV_JUMP)));
    p.substat = 0;
    p.xd = dx1;
    snd_play(1, SND_JUMP);
    r.redraw = 1;
    return;
  }
  if (dy1 == 0) return;
  const s16 ty = s16(p.y + 4 * dy1);
  if (aligned(p) && cando(0, p.x, ty, 1) != 0 && cando(0, p.x, ty, 4) == 0) {
    moveobj(0, p.x, ty);
    p.stat = ST_CLIMB;
    p.substat = 3;
    r.redraw = 1;
  }
  if (p.stat == ST_WALK && p.xd == 0) {
    // Works against the decay of 1 near the top: holding down gives yd 2, then 1 + 2 = 3, then 2 +
    // 2 clamped to 3.
    p.yd = std::clamp<s16>(s16(p.yd + 2 * dy1), -3, 3);
    p.extra = 0;
    p.statcount = 3;
    r.look = p.yd > 1 ? 2 : p.yd < -1 ? -2 : 0;
  }
}

// substat counts the airborne ticks, and a held direction puts it back to 2. The sideways move
// comes from dx1; xd only sets the frame and facing here, and is dropped on the seventh tick after
// the key is let go.
void air_tick(Tick& r) {
  objtype& p = objs[0];
  r.redraw = 1;
  p.cnt = 0;
  if (aligned(p) && cando(0, p.x, p.y, 4) == 0) {
    p.stat = ST_CLIMB;
    // 6 marks a fresh grab: climb_tick refuses to leave sideways until a tick passes without a
    // sideways key, so the direction held in the jump does not pull her off at once.
    p.substat = 6;
    return;
  }
  p.substat = s16(p.substat + 1);
  if (p.substat <= 2) return;
  p.yd = std::min<s16>(s16(p.yd + 2), kFallSpeed);
  if (dx1 != 0) {
    p.substat = 2;
    p.xd = dx1;
  }
  if (p.substat > 8) p.xd = 0;
  const s16 tx = s16(p.x + 8 * dx1);
  if (trymovey(0, tx, s16(p.y + p.yd)) != 0) return;

  if (p.yd < 0) {
    const s16 t = s16((p.y - 1) & ~15);
    if (t == p.y || trymovey(0, tx, t) == 0) p.yd = 0;
    return;
  }
  // A fall blocked between rows settles first: from y 40 she moves to 48 and stays airborne with
  // yd kept. If the next tick is blocked too, y is now a multiple of 16 and she has landed.
  const bool landed = (p.y & 15) == 0 || trymovey(0, tx, s16(cell_floor(p.y) + 16)) == 0;
  if (!landed) return;
  p.stat = ST_WALK;
  p.cnt = 6;
  // The tail of update adds 1 in this same tick, so the crouch lasts 3 ticks, or 6 after a fall at
  // full speed, and one less with a direction held.
  p.statcount = s16((p.yd == kFallSpeed ? -7 : -4) + (dx1 != 0 ? 1 : 0));
  p.xd = 0;
  p.yd = 0;
  snd_play(1, SND_LAND);
}

void climb_tick(Tick& r) {
  objtype& p = objs[0];
  if (dx1 != 0) {
    const s16 tx = s16(p.x + 8 * dx1);
    if (p.substat == 6 || cando(0, tx, p.y, 1) == 0) return;
    p.cnt = 0;
    r.redraw = 1;
    moveobj(0, tx, p.y);
    p.stat = ST_AIR;
    // 2 skips the take-off wait in air_tick. The 8 pixels moved also take x off a multiple of 16,
    // so the vine is not grabbed again at once.
    p.substat = 2;
    p.xd = dx1;
    if (fire1 != 0) {
      fire1off = 1;
      p.yd = -12;
      snd_play(1, SND_JUMP);
    } else {
      p.yd = -4;
    }
    return;
  }
  p.xd = 0;
  if (p.substat == 6) p.substat = 0;
  if (dy1 == 0) return;
  const bool up = dy1 < 0;
  const s16 phase = std::clamp<s16>(p.substat, 0, 6);
  s16 t = up ? s16(p.y - kClimbStep[size_t(phase)]) : s16(p.y + 4);
  if (cando(0, p.x, t, 1) == 0) {
    // Blocked, so the cell boundary in that direction is tried; if that is closed as well, 0
    // stands for no move.
    t = up ? s16((p.y - 1) & ~15) : s16(cell_floor(p.y) + 16);
    if (cando(0, p.x, t, 1) == 0) t = 0;
  }
  if (t != 0) {
    if (up) {
      p.substat = s16(p.substat - 1);
      if (p.substat >= 6) p.substat = 0;
    } else {
      p.substat = 2;
    }
    r.redraw = 1;
    moveobj(0, p.x, t);
    if (cando(0, p.x, t, 4) != 0) {  // past the vine's end
      p.stat = ST_WALK;
      p.xd = 0;
      p.extra = 0;
    }
  }
  if (p.substat < 0) p.substat = 5;
  if (p.substat > 6) p.substat = 6;
}

void rise_tick(Tick& r) {
  objtype& p = objs[0];
  r.redraw = 1;
  // A death of type 2 leaves her 32 by 32, so her own size is restored here.
  p.xl = kindxl[PLAYER];
  p.yl = kindyl[PLAYER];
  if (p.statcount >= 32) {
    p.stat = ST_WALK;
    p.xd = 0;
    p.extra = 0;
    p.yd = 0;
  }
}

// substat holds the death type from p_ouch. Type 2 starts with yd -12 and flies while statcount
// waits at 0; other types stay in place and count from the first tick.
void die_tick() {
  objtype& p = objs[0];
  if (p.substat == 2 && p.statcount == 0) {
    p.yd = std::min<s16>(s16(p.yd + 2), kFallSpeed);
    if (justmove(0, p.x, s16(p.y + p.yd)) != 0) return;  // still flying: the count waits
  }
  if (p.substat == 2 && p.statcount == 1) {
    p.xl = 32;
    p.yl = 32;
    moveobj(0, p.x, s16(p.y + 16));
  }
  if (p.statcount >= 20) {
    pl.health = START_HEALTH;
    // This zeroes the count and the increment below makes it 1, which is where the rise begins.
    p_reenter(1);
  }
  p.statcount = s16(p.statcount + 1);
}

s16 flying_blades() {
  s16 n = 0;
  const s16 count = std::clamp<s16>(numscrnobjs, 0, MAX_SCRNOBJS);
  for (s16 i = 0; i < count; ++i) {
    const s16 o = scrnobjs[i];
    if (o >= 0 && o < OBJ_TABLE && objs[o].kind == SPINBLAD) ++n;
  }
  return n;
}

void throw_weapon(const objtype& p) {
  fire2off = 1;
  if (p.extra == 0) return;
  const s16 dir = facing(p);
  const s16 x = s16(p.x + 12 * dir + 4);
  const s16 y = s16(p.y + 2);
  // A throw leaves the blade in the inventory; the number held limits how many may be in scrnobjs
  // at once. With 2 held and 1 there, another may go; with 2 there, a knife is tried instead.
  if (invcount(INV_BLADE) > flying_blades()) {
    const s16 b = addobj(SPINBLAD, x, y);
    if (b != 0) {  // a full table makes no blade, and nothing is heard
      objs[b].xd = s16(6 * dir);
      snd_play(2, SND_BLADE);
    }
  } else if (takeinv(INV_KNIFE) != 0) {
    const s16 k = addobj(KNIFE, x, y);
    if (k != 0 && cando(k, objs[k].x, objs[k].y, 1) == 1) {
      objs[k].xd = s16(8 * dir);
      objs[k].statcount = 3;
      snd_play(2, SND_KNIFE);
    } else {
      if (k != 0) killobj(k);
      addinv(INV_KNIFE);
      snd_play(2, SND_EMPTY);
    }
  } else {
    snd_play(2, SND_EMPTY);
  }
}

s16 update() {
  objtype& p = objs[0];
  Tick r;
  switch (p.stat) {
    case ST_WALK: walk_tick(r); break;
    case ST_AIR: air_tick(r); break;
    case ST_CLIMB: climb_tick(r); break;
    case ST_RISE: rise_tick(r); break;
    // Leaves before the tail, so there is no throw, background touch or scrolling, and the count,
    // already raised in die_tick, is not raised twice.
    case ST_DIE: die_tick(); return 1;
    default: break;
  }
  // Keeps the last direction when xd drops to 0, and comes before the throw, which reads the
  // facing.
  if (p.xd != 0) p.extra = p.xd;
  if (fire2 != 0 && (statflags(p.stat) & ST_THROW) != 0) throw_weapon(p);
  p.statcount = s16(p.statcount + 1);
  if (p.cnt != 0) {
    p.cnt = s16(p.cnt - 1);
    r.redraw = 1;
  }
  touchbkgnd(0);
  calc_scroll(r.look);
  return r.redraw;
}

s16 side_frame(s16 facing, s16 left, s16 right, s16 front) {
  return facing < 0 ? left : facing > 0 ? right : front;
}

s16 walk_frame(const objtype& p) {
  if (p.statcount < 0) {
    const s16 crouch = side_frame(p.extra, 36, 44, 60);
    return s16(crouch + (p.statcount == -4 || p.statcount == -5 ? 1 : 0));
  }
  if (p.yd < 0) return 19;
  if (p.yd == 3) return 61;
  if (p.yd > 0) return 18;
  if (p.extra != 0 && (p.xd != 0 || p.statcount < 3)) {
    // By facing rather than xd: a walk that just stopped keeps facing the way it went.
    return s16((p.substat & 7) + (p.extra > 0 ? 8 : 0));
  }
  if (p.statcount < 20 && p.extra != 0) return side_frame(p.extra, 20, 21, 16);
  if (p.statcount > 268) return fidgetseq[fidgetnum & 3][(p.statcount / 2) & 3];
  return p.statcount > 150 ? 17 : 16;
}

// Offsets 0 and 1 are the take-off, 2 the rise and 4 the fall: falling to the right gives 32 + 4 +
// 8 = 44.
s16 air_frame(const objtype& p) {
  s16 f = p.substat == 0 ? 0 : p.substat == 1 ? 1 : p.yd <= 0 ? 2 : 4;
  if (p.xd == 0) return f == 4 ? 60 : s16(56 + f);
  return s16(32 + f + (p.xd > 0 ? 8 : 0));
}

}  // namespace

// The frame of the player's shape table that the draw message shows now; -1 for none.
s16 playerframe() {
  const objtype& p = objs[0];
  switch (p.stat) {
    case ST_WALK: return walk_frame(p);
    case ST_AIR: return air_frame(p);
    case ST_CLIMB: return kClimbFrame[size_t(std::clamp<s16>(p.substat, 0, 6))];
    case ST_RISE: return p.statcount < 16 ? 19 : p.statcount < 24 ? 16 : 18;
    case ST_DIE:
      if (p.statcount <= 0) return 66;
      if (p.substat == 2) return kLyingFrame[size_t(std::min<s16>(p.statcount, 20))];
      // Five frames a type; the count reaches 20 on the last tick before re-entry.
      return s16((p.substat == 1 ? 64 : 48) + std::min<s16>(s16(p.statcount / 4), 4));
    default: return -1;
  }
}

namespace {

void draw() {
  const objtype& p = objs[0];
  const s16 frame = playerframe();
  if (gamevp == nullptr || frame < 0) return;
  const s16 shape = s16(kindtable[PLAYER] * 256 + frame);
  bool dust = true;
  if (p.stat == ST_RISE) {
    // Cut off below her feet, so she comes up out of the floor line.
    vptype tempvp = *gamevp;
    tempvp.height = std::clamp<s16>(s16(p.y + p.yl - gamevp->originy), 0, gamevp->height);
    // At count 1 she is drawn 32 pixels low, her full height, so nothing shows above the cut; at
    // 31 she is 2 pixels low.
    drawshape(&tempvp, shape, p.x, s16(p.y + 33 - p.statcount));
    dust = false;
  } else if (p.stat == ST_DIE && (p.statcount <= 0 || p.substat == 2)) {
    drawshape(gamevp, shape, p.x, s16(p.statcount <= 0 ? p.y : p.y + 16));
    dust = false;
  } else {
    drawshape(gamevp, shape, p.x, p.y);
  }
  if (dust && p.cnt > 0) {
    // Landing sets cnt to 6 and the tail makes it 5 before drawing; 5 down to 1 then give shapes
    // 39, 39, 40, 40, 41.
    drawshape(gamevp, s16(kDustTable * 256 + 41 - std::min<s16>(p.cnt, 7) / 2), p.x,
              s16(p.y + 26));
  }
}

}  // namespace

s16 msg_player(s16 o, s16 msg, s16) {
  if (o != 0) return 0;
  if (msg == MSG_UPDATE) return update();
  if (msg == MSG_DRAW) draw();
  return 0;
}

}  // namespace rysa

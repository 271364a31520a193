// Flying creatures: fly, fire bird, bat, demon and its fireballs, bee nest and swarm, cloud,
// and the eyes that watch the player.
#include "game/macro.h"
#include "game/sound.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj_util.h"
#include "world/rplayer.h"

namespace rysa {

namespace {

constexpr s16 SND_BUMP = 15;
constexpr s16 SND_NEST = 32;
constexpr s16 CLOUD_SHAPE = 0x0E0A;
constexpr s16 SWARM_LIFE = 160;
constexpr s16 DEMON_BLADE_HITS = 5;  // one more destroys it
constexpr s16 DEMON_GRACE = 4;

constexpr s16 fly_frames[4] = {0, 1, 2, 1};
constexpr s16 fly_wobble[8] = {1, 2, 1, 0, -1, -2, -1, 0};
constexpr s16 phoenix_frames[8] = {0, 1, 2, 3, 2, 1, 9, 9};
constexpr s16 phoenix_left[8] = {4, 4, 4, 4, 4, 4, -1, -1};
constexpr s16 bat_frames[4] = {1, 2, 3, 2};
constexpr s16 bat_drop[4] = {0, 8, 0, 8};
constexpr s16 demon_frames[6] = {0, 1, 2, 3, 2, 1};
constexpr s16 swarm_wave[32] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                3, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0};

// The player's touch of a fly or a fire bird: it bursts and hurts her, cool-down or not.
void burst_on_player(s16 o) {
  explode1(objs[o].x, objs[o].y, 4);
  p_ouch(1, 0);
}

}  // namespace

// Fly: xd its speed as placed, cnt phase 0-7 of its wing beat and up-and-down wobble.
s16 msg_fly(s16 o, s16 msg, s16 arg) {
  objtype& f = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(fly_frames[wrapidx(f.cnt, 4)] + (f.xd > 0 ? 4 : 0)));
      return 0;
    case MSG_TOUCH:
      if (arg == 0) {
        burst_on_player(o);
        killobj(o);
      }
      return 0;
    case MSG_UPDATE:
      if (!justmove(o, s16(f.x + f.xd), s16(f.y + fly_wobble[wrapidx(f.cnt, 8)]))) {
        f.xd = s16(-f.xd);
        snd_play(1, SND_BUMP);
      }
      f.cnt = wrapidx(f.cnt + 1, 8);
      return 1;
    default:
      return 0;
  }
}

// Fire bird: xd its speed as placed, cnt phase 0-7; 6 and 7 show it braking before a wall.
s16 msg_phoenix(s16 o, s16 msg, s16 arg) {
  objtype& p = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      const s16 phase = wrapidx(p.cnt, 8);
      drawframe(o, s16(phoenix_frames[phase] + (p.xd < 0 ? phoenix_left[phase] : 0)));
      return 0;
    }
    case MSG_TOUCH:
      if (arg == 0) {
        burst_on_player(o);
        explode2(0);
        killobj(o);
      }
      return 0;
    case MSG_UPDATE:
      if (cando(o, p.x, p.y, TF_PASS) == 0) return 0;
      p.cnt = s16(p.cnt + 1);
      if (p.cnt == 6 || p.cnt > 7) p.cnt = 0;
      if (justmove(o, s16(p.x + p.xd), p.y)) {
        if (cando(o, s16(p.x + p.xd), p.y, TF_PASS) == 0) p.cnt = 6;
      } else {
        p.xd = s16(-p.xd);
        snd_play(1, SND_BUMP);
      }
      return 1;
    default:
      return 0;
  }
}

// Bat: stat 0 hanging, otherwise flying; cnt phase 0-7 of its wings.
s16 msg_bat(s16 o, s16 msg, s16 arg) {
  objtype& b = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      if (b.stat == 0) {
        drawframe_at(o, 0, s16(b.x + 6), s16(b.y + 2));
      } else {
        const s16 beat = s16(wrapidx(b.cnt, 8) / 2);
        drawframe_at(o, s16(bat_frames[beat] + (b.xd < 0 ? 3 : 0)), b.x, s16(b.y + bat_drop[beat]));
      }
      return 0;
    }
    case MSG_TOUCH:
      if (arg == 0) hitplayer(o);
      return 0;
    case MSG_UPDATE: {
      b.cnt = wrapidx(b.cnt + 1, 8);
      if (b.stat == 0) {
        if (rndn(40) != 0) return 0;
        b.stat = 1;
        b.xd = s16(rndn(2) * 8 - 4);
        b.yd = 2;
        return 1;
      }
      const s16 r = trymove(o, s16(b.x + b.xd), s16(b.y + b.yd));
      if (r == 1) {
        if (rndn(35) == 0) b.xd = s16(-b.xd);
        if (rndn(20) == 0) b.yd = s16(-b.yd);
      } else if (r == 2) {
        b.xd = s16(-b.xd);
      } else {
        b.xd = s16(-b.xd);
        if (rndn(3) == 0 && b.yd < 0) {
          b.stat = 0;
          trymove(o, b.x, s16(b.y & ~15));
        } else {
          b.yd = s16(-b.yd);
        }
      }
      return 1;
    }
    default:
      return 0;
  }
}

// Demon: cnt phase 0-11; stat the grace ticks after a blade hit, statcount the hits that
// counted; extra 1 once bribed. It throws fireballs at the player while not bribed.
s16 msg_demon(s16 o, s16 msg, s16 arg) {
  objtype& d = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(demon_frames[wrapidx(d.cnt, 12) / 2] + (d.xd < 0 ? 4 : 0)));
      return 0;
    case MSG_TOUCH:
      if (arg == 0) {
        if (d.extra == 0) hitplayer(o);
      } else if (arg > 0 && arg < OBJ_TABLE && objs[arg].kind == SPINBLAD) {
        if (d.stat == 0) {
          d.statcount = s16(d.statcount + 1);
          if (d.statcount > DEMON_BLADE_HITS) {
            explode2(o);
            killobj(o);
          } else {
            explode1(d.x, d.y, 4);
          }
        }
        d.stat = DEMON_GRACE;
      }
      return 0;
    case MSG_UPDATE: {
      d.cnt = s16(d.cnt + 1);
      if (d.cnt >= 12) d.cnt = 0;
      const bool moved = justmove(o, s16(d.x + d.xd), s16(d.y + d.yd)) != 0;
      const bool chance = moved && rndn(36) == 0;
      if ((!moved || chance) && d.extra == 0) {
        pointvect(0, o, &d.xd, &d.yd, 4);
        // On her exact spot the throw has no direction: a still fireball would never leave.
        const s16 ball = d.xd != 0 || d.yd != 0 ? addobj(FIREBALL, d.x, d.y) : s16(0);
        if (ball != 0) {
          objs[ball].xd = d.xd;
          objs[ball].yd = d.yd;
        }
        if (rndn(2) == 0) {
          d.xd = s16(rndn(5) - 2);
          d.yd = s16(rndn(5) - 2);
        } else {
          d.xd = s16(d.xd / 2);
          d.yd = s16(d.yd / 2);
        }
      }
      if (d.stat > 0) d.stat = s16(d.stat - 1);
      return 1;
    }
    default:
      return 0;
  }
}

// Fireball: flies straight with its xd, yd until it leaves the screen or meets a wall.
s16 msg_fireball(s16 o, s16 msg, s16 arg) {
  objtype& f = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(wrapidx(f.cnt, 8) / 2));
      return 0;
    case MSG_TOUCH:
      if (arg == 0) {
        hitplayer(o);
        explode2(0);
      }
      return 0;
    case MSG_UPDATE:
      if (onscreen(o)) {
        f.cnt = wrapidx(f.cnt + 1, 8);
        if (justmove(o, s16(f.x + f.xd), s16(f.y + f.yd))) return 1;
      }
      killobj(o);
      return 1;
    default:
      return 0;
  }
}

// Bee nest: cnt 0 closed, 1 opening, 2 open; xd, yd the player's side when it opened.
s16 msg_beenest(s16 o, s16 msg, s16 arg) {
  objtype& n = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      s16 frame = 0;
      if (n.cnt == 1) frame = 1;
      if (n.cnt == 2) frame = n.xd <= 0 ? 2 : 3;
      drawframe(o, frame);
      return 0;
    }
    case MSG_TOUCH:
      if (ismissile(arg)) {
        addscore(kindscore[BEENEST], n.x, n.y);
        explode1(n.x, n.y, 10);
        killobj(o);
        snd_play(3, SND_NEST);
      }
      return 0;
    case MSG_UPDATE:
      if ((gamecount & 3) != 2) return 1;
      if (n.cnt == 0) {
        if (rndn(32) != 0) return 0;
        n.cnt = 1;
        seekplayer(o, &n.xd, &n.yd);
        return 1;
      }
      n.cnt = s16(n.cnt + 1);
      if (n.cnt > 2) {
        n.cnt = 0;
        addobj(BEESWARM, s16(n.x + 8 * n.xd), n.y);
      }
      return 1;
    default:
      return 0;
  }
}

// Bee swarm: stat its age (it lives 160 ticks), cnt phase 0-2; it swarms toward the player
// with speeds that swell and fade.
s16 msg_beeswarm(s16 o, s16 msg, s16 arg) {
  objtype& s = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, s16(4 + wrapidx(s.cnt, 3) + (s.xd > 0 ? 3 : 0)));
      return 0;
    case MSG_TOUCH:
      if (arg == 0) hitplayer(o);
      return 0;
    case MSG_UPDATE: {
      s.stat = s16(s.stat + 1);
      if (s.stat < 1 || s.stat > SWARM_LIFE) {  // an age from a board outside 0..160 ends it too
        killobj(o);
        return 1;
      }
      s.cnt = wrapidx(s.cnt + 1, 3);
      s16 sx = 0, sy = 0;
      seekplayer(o, &sx, &sy);
      s.xd = s16((rndn(2) + 2 * sx) * swarm_wave[wrapidx(s.stat, 32)] / 2);
      s.yd = s16((rndn(2) + 2 * sy) * swarm_wave[wrapidx(s.stat + 16, 32)] / 2);
      justmove(o, s16(s.x + s.xd), s16(s.y + s.yd));
      return 1;
    }
    default:
      return 0;
  }
}

// Cloud: drifts sideways every other tick, turning at walls; harmless.
s16 msg_cloud(s16 o, s16 msg, s16) {
  objtype& c = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawcode(CLOUD_SHAPE, c.x, c.y);
      return 0;
    case MSG_UPDATE:
      c.cnt = wrapidx(c.cnt + 1, 16);
      if ((c.cnt & 1) == 0) return 0;
      if (!justmove(o, s16(c.x + c.xd), c.y)) c.xd = s16(-c.xd);
      return 1;
    default:
      return 0;
  }
}

// Eyes: xd, yd the offset of the pupils, which follow the player.
s16 msg_eyes(s16 o, s16 msg, s16) {
  objtype& e = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawframe(o, 0);
      drawframe_at(o, 1, s16(e.x + e.xd + 5), s16(e.y + e.yd + 4));
      return 0;
    case MSG_UPDATE: {
      s16 vx = 0, vy = 0;
      pointvect(0, o, &vx, &vy, 3);
      vy = vy >= 1 ? 1 : -1;
      if (vx < -2) vx = -2;
      if (vx == e.xd && vy == e.yd) return 0;
      e.xd = vx;
      e.yd = vy;
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace rysa

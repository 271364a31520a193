// The heroine's other forms: the view that follows her, her transformations, the fish, the
// frog, the bird, the map walker and the inert kind 55.
#include <algorithm>
#include <array>

#include "game/gamectrl.h"
#include "game/gr.h"
#include "game/grl.h"
#include "game/random.h"
#include "game/sound.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

namespace {

constexpr s16 XFM_DEBRIS = 10;
constexpr s16 XFM_TEXT_COLOUR = 7;

constexpr std::array<s16, 4> kFishFrame = {0, 1, 2, 1};
constexpr std::array<s16, 6> kBirdFrame = {0, 1, 2, 3, 2, 1};

constexpr s16 SND_FISH_UP = 37;
constexpr s16 SND_FISH_SHOT = 38;
constexpr s16 SND_FROG_HOP = 18;
constexpr s16 SND_FROG_LEAP = 43;
constexpr s16 SND_FLAP = 15;
constexpr s16 SND_FIRE = 34;

s16 sign(s16 v) { return s16((v > 0) - (v < 0)); }

// The kind of object 0 for a transformation item.
s16 form_of(s16 item) {
  switch (item) {
    case INV_FROG: return RYSAFROG;
    case INV_BIRD: return RYSABIRD;
    case INV_FISH: return RYSAFISH;
    default: return PLAYER;
  }
}

// Frog and bird: a run starts with 4-pixel steps and goes on with 8 once on the 8-pixel grid.
s16 run_step(const objtype& p, s16 old_xd) {
  return s16(((p.x & 7) == 0 && old_xd != 0 ? 8 : 4) * dx1);
}

// A blocked vertical move of the fish and the bird: settle on the cell boundary instead.
s16 snap_y(const objtype& p) {
  const s16 to = s16(p.y + p.yd);
  return p.yd < 0 ? s16((to + 16) & ~15) : s16((to & ~15) + 16 - p.yl);
}

s16 fish_update() {
  objtype& p = objs[0];
  p.cnt = s16((p.cnt + 1) & 3);
  const bool in_water = fishdo(0, p.x, p.y) == 1;
  if (p.xd != 0) p.substat = p.xd;
  p.xd = s16(8 * dx1);
  if (in_water) {
    p.yd = s16(p.yd + 2 * dy1);
    if (p.yd < 2) p.yd = s16(p.yd + 1);  // sinks slowly to 2 pixels a tick
    if (rnd() % 4 == 0) addobj(BUBBLE, s16(p.x + 6), s16(p.y - 2));
    p.yd = std::clamp<s16>(p.yd, -8, 8);
  } else {
    p.yd = std::clamp<s16>(s16(p.yd + 2), -16, 16);
  }
  if (fire1 != 0 && in_water) {
    fire1off = 1;
    snd_play(1, SND_FISH_UP);
    p.yd = -2;
  }
  if (fire2 != 0) {
    fire2off = 1;
    snd_play(1, SND_FISH_SHOT);
    // Whichever way she faces, the shot starts behind her and flies through her (it touches
    // nothing of hers); kept as it is.
    const s16 bx = p.substat >= 0 ? s16(p.x - 8) : s16(p.x + 24);
    const s16 b = addobj(FISHBULLET, bx, p.y);
    if (b != 0) objs[b].xd = s16(8 * sign(p.substat) + 4 * sign(p.xd));
  }
  p.yd = std::clamp<s16>(p.yd, -8, 8);
  const s16 x0 = p.x;
  if (justmove(0, p.x, s16(p.y + p.yd)) == 0 && p.yd != 0) {
    if (justmove(0, p.x, snap_y(p)) == 0) p.yd = 0;
  }
  fishdo(0, s16(x0 + p.xd), p.y);  // never sideways out of the water
  calc_scroll(0);
  return 1;
}

s16 frog_update() {
  objtype& p = objs[0];
  if (p.xd != 0) p.extra = p.xd;
  p.xd = run_step(p, p.xd);
  if (cando(0, p.x, s16(p.y + 1), 3) != 3) {
    // On the ground she hops by itself; a held button (not latched) makes every hop long.
    if (fire1 != 0 || fire2 != 0) {
      p.yd = -12;
      snd_play(1, SND_FROG_LEAP);
    } else {
      p.yd = -8;
      snd_play(1, SND_FROG_HOP);
    }
  } else {
    p.yd = std::min<s16>(s16(p.yd + 1), 12);
  }
  if ((trymove(0, s16(p.x + p.xd), s16(p.y + p.yd)) & 3) == 0) {
    if (p.yd >= 0) trymove(0, s16(p.x + p.xd), s16(((p.y + p.yd) & ~15) + 16 - p.yl));
    p.yd = 0;
  }
  calc_scroll(0);
  return 1;
}

s16 bird_update() {
  objtype& p = objs[0];
  if (p.xd != 0) p.substat = p.xd;
  p.cnt = s16(p.cnt + 1);
  if (p.cnt >= 6 || p.cnt < 0) p.cnt = 0;  // six wing phases
  p.xd = run_step(p, p.xd);
  p.yd = s16(p.yd + 1);
  if (fire1 != 0 || fire2 != 0) {
    fire1off = 1;
    snd_play(1, SND_FLAP);
    p.yd = -6;
  }
  if (fire2 != 0) {
    fire2off = 1;
    snd_play(1, SND_FIRE);
    const s16 face = sign(p.substat);
    const s16 b = addobj(FIREBULLET, s16(p.x + 24 * face), p.y);
    if (b != 0) {
      objs[b].xd = s16(8 * face);
      objs[b].yd = s16(2 * dy1);
    }
  }
  p.yd = std::clamp<s16>(p.yd, -8, 8);
  justmove(0, s16(p.x + p.xd), p.y);
  if (p.yd != 0 && justmove(0, p.x, s16(p.y + p.yd)) == 0) {
    const s16 to = snap_y(p);
    if (to == p.y + p.yd || justmove(0, p.x, to) == 0) p.yd = 0;
  }
  // Any cell that is not dry ground or air is deadly to the bird, shields or not.
  if (objdo(0, p.x, p.y, s16(TF_DRY)) != s16(TF_DRY)) p_ouch(256, 1);
  calc_scroll(0);
  return 1;
}

// The map walker's pace: the ticks it waits while the view scrolls sideways in coarse steps.
s16 tiny_pace() { return x_ourmode == kModeEga ? 3 : 1; }

s16 tiny_update() {
  objtype& p = objs[0];
  const s16 pace = tiny_pace();
  if (dx1 != 0 || dy1 != 0) {
    p.statcount = s16((p.statcount + 1) & 3);
    p.xd = dx1;
    if (dx1 != 0 && p.cnt != 0) {
      // The walker waits while the view catches up, then takes the whole step at once.
      if (dx1 > 0 && p.cnt > 16) {
        p.cnt = s16(p.cnt - 1);
        dx1 = 0;
      } else if (dx1 < 0 && p.cnt < 16) {
        p.cnt = s16(p.cnt + 1);
        dx1 = 0;
      } else if (p.cnt == 16) {
        dx1 = s16(dx1 * (pace + 1));
        p.cnt = 0;
      }
    }
    p.yd = dy1;
    const s16 tx = s16(p.x + 2 * dx1);
    const s16 ty = s16(p.y + 2 * dy1);
    if (cando(0, tx, ty, s16(TF_MAPPATH)) != 0) moveobj(0, tx, ty);
  }
  calc_scroll(0);
  if (scrollxd > 0) p.cnt = s16(16 + pace);
  if (scrollxd < 0) p.cnt = s16(16 - pace);
  touchbkgnd(0);
  return 1;
}

}  // namespace

void calc_scroll(s16 look) {
  if (gamevp == nullptr) return;
  const objtype& p = objs[0];
  const s16 ox = gamevp->originx;
  const s16 oy = gamevp->originy;
  const s16 step = (p.xl == 4 && x_ourmode != kModeEga) ? 4 : 8;

  if (p.x < ox + 88) {
    if (ox >= 8) scrollxd = s16(-step);
  } else if (p.x > ox + 16 * scrnxs - 104) {
    if (ox < (127 - scrnxs) * 16) scrollxd = step;
  }

  const s16 top = s16((65 - scrnys) * 16);
  const s16 low = std::clamp<s16>(s16(p.y - 16 * scrnys + 96), 0, top);
  const s16 high = std::clamp<s16>(s16(p.y - 32), 0, top);
  if (low <= oy + look && oy + look <= high) {
    scrollyd = look;
  } else if (oy > high) {
    scrollyd = s16(high - oy);
  } else if (oy < low) {
    scrollyd = s16(low - oy);
  }
}

void playerxfm(s16 item) {
  if (item < 0 || item >= NUM_ITEMS) return;  // not an item: no form, no text
  if (playersafe()) return;                    // nothing changes her while she dies or rises
  objtype& p = objs[0];
  const s16 kind = form_of(item);
  if (p.kind == kind) return;

  const s8 old_kind = p.kind;
  const s16 old_xl = p.xl;
  const s16 old_yl = p.yl;
  p.kind = s8(kind);
  p.xl = kindxl[kind];
  p.yl = kindyl[kind];
  const s16 x = s16(p.x & ~7);
  s16 y = s16(p.y + old_yl - p.yl);  // the feet stay level
  if (cando(0, x, y, 1) == 0) {
    y = p.y;  // else the top stays level
    if (cando(0, x, y, 1) == 0) {
      p.kind = old_kind;
      p.xl = old_xl;
      p.yl = old_yl;
      return;
    }
  }
  addinv(item);
  p.x = x;
  p.y = y;
  p.stat = p.substat = p.cnt = p.xd = p.yd = 0;
  for (s16 i = 0; i < NUM_ITEMS; ++i) {
    if (inv_xfm[i] == 1) {
      while (takeinv(i) != 0) {
      }
    }
  }
  explode1(x, y, XFM_DEBRIS);
  putbotmsg(inv_getmsg[item], XFM_TEXT_COLOUR);
}

s16 formframe() {
  const objtype& p = objs[0];
  switch (p.kind) {
    case RYSAFISH: return s16(kFishFrame[size_t(p.cnt & 3)] + (p.substat > 0 ? 3 : 0));
    case RYSAFROG: return p.extra > 0 ? 0 : 3;
    case RYSABIRD: {
      const s16 phase = p.cnt >= 0 && p.cnt < 6 ? p.cnt : 0;
      return s16(kBirdFrame[size_t(phase)] + (p.substat < 0 ? 4 : 0));
    }
    case TINY:
      if (p.xd != 0) return s16((p.statcount & 3) + (p.xd < 0 ? 8 : 0));
      return s16((p.yd < 0 ? 6 : 4) + (p.statcount & 1));
    default: return -1;
  }
}

namespace {

// The handler of every form: update and draw of object 0 in that form.
s16 form_msg(s16 kind, s16 (*update)(), s16 o, s16 msg) {
  if (o != 0 || objs[0].kind != kind) return 0;
  if (msg == MSG_UPDATE) return update();
  if (msg == MSG_DRAW && gamevp != nullptr) {
    const objtype& p = objs[0];
    const s16 y = kind == TINY ? s16(p.y + 2) : p.y;  // the walker stands 2 pixels low
    drawshape(gamevp, s16(kindtable[kind] * 256 + formframe()), p.x, y);
  }
  return 0;
}

}  // namespace

s16 msg_rysafish(s16 o, s16 msg, s16) { return form_msg(RYSAFISH, fish_update, o, msg); }
s16 msg_rysafrog(s16 o, s16 msg, s16) { return form_msg(RYSAFROG, frog_update, o, msg); }
s16 msg_rysabird(s16 o, s16 msg, s16) { return form_msg(RYSABIRD, bird_update, o, msg); }
s16 msg_tiny(s16 o, s16 msg, s16) { return form_msg(TINY, tiny_update, o, msg); }

// Kind 55: no token leads to it; on a board it is inert and invisible.
s16 msg_rysaspider(s16, s16, s16) { return 0; }

}  // namespace rysa

// Trigger receivers that change the board: doors and map gates, falling gates, bridges,
// stalactites and lifts.
#include "game/gamectrl.h"
#include "game/grl.h"
#include "game/sound.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

namespace {

constexpr s16 ITEM_TABLE = 14;
constexpr s16 MARKER_TABLE = 1;
constexpr s16 DOOR_OPENING_TICKS = 16;

// Removes the device that sent a trigger; the player is never removed this way.
void kill_sender(s16 sender) {
  if (sender > 0 && sender < MAX_OBJS) killobj(sender);
}

// Map gate: a gem opens it for good, and the cell takes the look of the cell it leads to.
void open_gate(s16 o, int cx, int cy) {
  const objtype& d = objs[o];
  if (takeinv(INV_GEM) == 0) {
    showhint(first_nogem, "YOU NEED A GEM TO PASS", 1);
    return;
  }
  snd_play(3, 36);
  showhint(first_openmapdoor, "THE GATE OPENS", 1);
  changecell(cx, cy, tileat(cx + d.xd, cy + d.yd));
  killobj(o);
}

void open_door(s16 o, int cx, int cy) {
  if (takeinv(INV_KEY) == 0) {
    showhint(first_nokey, "THE DOOR IS LOCKED", 2);
    return;
  }
  showhint(first_opendoor, "THE DOOR OPENS", 1);
  snd_play(3, 12);
  objs[o].stat = 1;
  changecell(cx, cy, tileat(cx - 1, cy));
  changecell(cx, cy + 1, tileat(cx - 1, cy + 1));
}

// Replaces every cell equal to `match` from (cx, cy) on in steps of (dx, dy), up to the first
// cell that differs or the board's edge.
void walk_bridge(int cx, int cy, int dx, int dy, int match, int replacement) {
  if (match == replacement) return;  // nothing would change
  for (int x = cx, y = cy; x >= 0 && x < BOARD_XS && y >= 0 && y < BOARD_YS; x += dx, y += dy) {
    if (tileat(x, y) != match) return;
    changecell(x, y, replacement);
    if (dx == 0 && dy == 0) return;  // a builder without a direction has only its start cell
  }
}

// The open tile a removed bridge leaves: a passable, floorless neighbour across its direction.
int bridge_gap(int cx, int cy, int dx, int dy) {
  int replacement = 0;
  const int sides[2][2] = {{cx - dy, cy - dx}, {cx + dy, cy + dx}};
  for (const auto& side : sides) {
    const int x = side[0], y = side[1];
    if (x < 0 || x >= BOARD_XS || y < 0 || y >= BOARD_YS) continue;
    if ((tileflags(bd[x][y]) & (TF_PASS | TF_NOFLOOR)) == (TF_PASS | TF_NOFLOOR))
      replacement = tileat(x, y);
  }
  return replacement;
}

}  // namespace

s16 msg_door(s16 o, s16 msg, s16) {
  objtype& d = objs[o];
  const int cx = d.x / 16, cy = d.y / 16;
  switch (msg) {
    case MSG_DRAW:
      if (designflag != 0) drawat(frameshape(ITEM_TABLE, 5), d.x + 4, d.y + 12);
      if (d.stat != 0 && gamevp != nullptr) {
        // The halves slide up and down behind the cells above and below the doorway.
        drawcell(s16(cx), s16(cy));
        drawcell(s16(cx), s16(cy + 1));
        drawat(info[TILE_DOORTOP].shape, d.x, d.y - d.stat);
        drawat(info[TILE_DOORBOTTOM].shape, d.x, d.y + d.stat + 16);
        drawcell(s16(cx), s16(cy - 1));
        drawcell(s16(cx), s16(cy + 2));
      }
      return 0;
    case MSG_UPDATE:
      if (d.stat == 0) return 0;
      d.stat = s16(d.stat + 1);
      if (d.stat > DOOR_OPENING_TICKS) killobj(o);
      return 1;
    case MSG_TRIGGER:
      if (d.stat != 0) return 0;
      if (tileat(cx, cy) == TILE_MAPGATE) open_gate(o, cx, cy);
      else open_door(o, cx, cy);
      return 0;
    default:
      return 0;
  }
}

s16 msg_falldoor(s16 o, s16 msg, s16) {
  objtype& g = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawat(frameshape(ITEM_TABLE, 16), g.x, g.y);
      return 0;
    case MSG_TRIGGER:
      g.stat = 1;
      g.cnt = tileat(g.x >> 4, (g.y >> 4) - 1);
      snd_play(3, 13);
      return 0;
    case MSG_UPDATE:
      if (g.stat == 0) return 0;
      if (justmove(o, g.x, s16(g.y + 4)) != 0) {
        // The gate's tile grows down behind it.
        if ((g.y & 15) == 0) changecell(g.x / 16, g.y / 16 - 1, g.cnt);
      } else {
        snd_play(3, 14);
        changecell(g.x / 16, g.y / 16, g.cnt);
        killobj(o);
      }
      return 1;
    default:
      return 0;
  }
}

s16 msg_bridger(s16 o, s16 msg, s16 arg) {
  const objtype& b = objs[o];
  if (msg == MSG_DRAW) {
    if (designflag != 0) drawat(frameshape(MARKER_TABLE, 35), b.x + 4, b.y + 4);
    return 0;
  }
  if (msg != MSG_TRIGGER && msg != MSG_TRIGOFF && msg != MSG_TRIGON) return 0;
  const int cx = b.x / 16, cy = b.y / 16;
  const int bridge = b.xd != 0 ? TILE_BRIDGE : TILE_VBRIDGE;
  bool build = msg == MSG_TRIGON;
  if (msg == MSG_TRIGGER) {
    build = tileat(cx, cy) != bridge;
    if (arg > 0 && arg < MAX_OBJS && objs[arg].kind == PAD) killobj(arg);
  }
  if (build) walk_bridge(cx, cy, b.xd, b.yd, tileat(cx, cy), bridge);
  else walk_bridge(cx, cy, b.xd, b.yd, bridge, bridge_gap(cx, cy, b.xd, b.yd));
  return 1;
}

s16 msg_stalag(s16 o, s16 msg, s16 arg) {
  objtype& s = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawat(frameshape(ITEM_TABLE, 33), s.x, s.y);
      return 0;
    case MSG_TOUCH:
      if (arg == 0) p_ouch(2, 2);
      return 0;
    case MSG_TRIGGER:
    case MSG_TRIGON:
      if (s.yd == 0) {
        s.yd = 2;
        snd_play(3, 47);
      }
      kill_sender(arg);
      return 0;
    case MSG_UPDATE:
      if (s.yd == 0) return 0;
      if (trymovey(o, s.x, s16(s.y + s.yd)) == 0) {
        snd_play(2, 27);
        killobj(o);
      }
      s.yd = s16(s.yd + 2 > 16 ? 16 : s.yd + 2);
      return 1;
    default:
      return 0;
  }
}

s16 msg_elev(s16 o, s16 msg, s16 arg) {
  objtype& e = objs[o];
  const int cx = e.x >> 4, cy = e.y >> 4;
  switch (msg) {
    case MSG_DRAW:
      drawat(frameshape(ITEM_TABLE, 44), e.x, e.y);
      return 0;
    case MSG_TOUCH: {
      if (arg != 0 || objs[0].kind != PLAYER) return 0;
      objtype& p = objs[0];
      e.stat = 6;
      showhint(first_elev, "Press UP/DOWN to use elevator", 2);
      if (dy1 < 0) {
        p.yd = 0;
        if (e.substat != -1) snd_play(2, 29);
        // Where the board's limits would shift the lift off its shaft, it does not move.
        if (onboard(o, e.x, e.y - 16) && justmove(0, p.x, s16((cy - 2) * 16)) != 0) {
          moveobj(o, e.x, s16(e.y - 16));
          changecell(cx, cy, TILE_SHAFT);
        }
      } else if (dy1 > 0) {
        p.yd = 0;
        if (e.substat != 1) snd_play(2, 30);
        if (tileat(cx, cy + 1) == TILE_SHAFT && onboard(o, e.x, e.y + 16)) {
          changecell(cx, cy + 1, tileat(cx, cy));
          moveobj(o, e.x, s16(e.y + 16));
          justmove(0, p.x, s16(cy * 16));
        }
      }
      e.substat = dy1;
      return 1;
    }
    case MSG_UPDATE:
      if (e.stat > 0) e.stat = s16(e.stat - 1);
      // Unused for a while, the lift sinks back one cell a tick; cnt -1 keeps it where it is.
      if (e.stat == 0 && e.cnt != -1 && tileat(cx, cy + 1) == TILE_SHAFT && onboard(o, e.x, e.y + 16)) {
        changecell(cx, cy + 1, tileat(cx, cy));
        moveobj(o, e.x, s16(e.y + 16));
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace rysa

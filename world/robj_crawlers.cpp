// Segmented crawlers and the track runner: the snake, which grows shorter with every hit; the
// crocodile, which only a hit from behind kills; and the runner, which follows a track of
// cells holding one tile and turns at random where it bends.
#include <algorithm>

#include "game/sound.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj_util.h"
#include "world/rplayer.h"

namespace rysa {

namespace {

constexpr s16 SND_SNAKE_HIT = 31;
constexpr s16 HIT_GRACE = 16;
constexpr s16 SEGMENT = 8;
constexpr s16 SNAKE_SHORTEST = 24;  // head and tail, no body

constexpr s16 snake_head[4] = {0, 1, 0, 2};
constexpr s16 snake_body[4] = {3, 5, 4, 6};
constexpr s16 snake_tail[4] = {7, 7, 8, 8};
constexpr s16 croc_head[4] = {4, 5, 6, 7};
constexpr s16 croc_back[4] = {0, 1, 2, 3};

s16 player_side(s16 o) {
  s16 sx = 0, sy = 0;
  seekplayer(o, &sx, &sy);
  return sx;
}

// The crawl of the snake and the crocodile: grace ticks run down, the phase turns, and it
// turns back where it cannot crawl on.
s16 crawlstep(s16 o) {
  objtype& c = objs[o];
  // A grace from a board outside 0-16 is brought into range: a negative one would never end.
  c.stat = std::clamp<s16>(c.stat, 0, HIT_GRACE);
  if (c.stat > 0) c.stat = s16(c.stat - 1);
  c.cnt = wrapidx(c.cnt + 1, 4);
  if (!crawl(o, c.xd, 0)) c.xd = s16(-c.xd);
  return 1;
}

// A hit counts only while the grace of the last one has run out; it starts a new grace.
bool counted_hit(s16 o, s16 arg) {
  objtype& c = objs[o];
  if (!ismissile(arg) || c.stat != 0) return false;
  notemod(o);
  c.stat = HIT_GRACE;
  return true;
}

// The tile of cell (cx, cy); -1 beyond the board, where no track runs.
int tracktile(int cx, int cy) {
  if (cx < 0 || cx >= BOARD_XS || cy < 0 || cy >= BOARD_YS) return -1;
  return bd[cx][cy] & CELL_TILE;
}

}  // namespace

// Snake: xd its speed; xl its length (56 at first, 8 less each counted hit); stat the grace
// after a hit; cnt its phase 0-3. Head, body segments of 8 pixels and tail.
s16 msg_snake(s16 o, s16 msg, s16 arg) {
  objtype& s = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      const s16 phase = wrapidx(s.cnt, 4);
      const int segments = (s.xl - SNAKE_SHORTEST) / SEGMENT;
      const s16 body = s16(s.y + 12);
      if (s.xd > 0) {
        drawframe_at(o, snake_head[phase], s16(s.x + s.xl - 16), s.y);
        for (int i = 1; i <= segments; ++i) drawframe_at(o, snake_body[phase], s16(s.x + SEGMENT * i), body);
        drawframe_at(o, snake_tail[phase], s.x, body);
      } else {
        drawframe_at(o, s16(snake_head[phase] + 9), s.x, s.y);
        for (int i = 1; i <= segments; ++i)
          drawframe_at(o, snake_body[phase], s16(s.x + SEGMENT * (i + 1)), body);
        drawframe_at(o, s16(snake_tail[phase] + 5), s16(s.x + s.xl - SEGMENT), body);
      }
      return 0;
    }
    case MSG_TOUCH:
      if (arg == 0) {
        hitplayer(o);
      } else if (counted_hit(o, arg)) {
        s.xl = s16(s.xl - SEGMENT);
        if (s.xl < SNAKE_SHORTEST) {
          playerkill(o);
        } else {
          snd_play(3, SND_SNAKE_HIT);
        }
      }
      return 0;
    case MSG_UPDATE:
      return crawlstep(o);
    default:
      return 0;
  }
}

// Crocodile: xd its speed; stat the grace after a hit; cnt its phase 0-3. A missile in its
// face turns it back; one from behind, or from straight above or below, kills it.
s16 msg_croc(s16 o, s16 msg, s16 arg) {
  objtype& c = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      const s16 phase = wrapidx(c.cnt, 4);
      if (c.xd > 0) {
        drawframe_at(o, croc_head[phase], s16(c.x + 32), c.y);
        drawframe_at(o, croc_back[phase], c.x, c.y);
      } else {
        drawframe_at(o, s16(croc_head[phase] + 8), c.x, c.y);
        drawframe_at(o, s16(croc_back[phase] + 8), s16(c.x + 32), c.y);
      }
      return 0;
    }
    case MSG_TOUCH:
      if (arg == 0) {
        hitplayer(o);
      } else if (counted_hit(o, arg)) {
        if (c.xd * player_side(o) > 0) {
          c.xd = s16(-c.xd);
        } else {
          playerkill(o);
        }
      }
      return 0;
    case MSG_UPDATE:
      return crawlstep(o);
    default:
      return 0;
  }
}

// Track runner: cnt its speed as placed; xd, yd its velocity. On whole cells it picks its
// way along the cells that hold the tile of its own cell: straight on, else a quarter turn
// either way at random, else back.
s16 msg_pac(s16 o, s16 msg, s16 arg) {
  objtype& p = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      s16 frame = 0;
      if (p.xd < 0) {
        frame = 1;
      } else if (p.yd > 0) {
        frame = 3;
      } else if (p.yd < 0) {
        frame = 2;
      }
      drawframe(o, frame);
      return 0;
    }
    case MSG_TOUCH:
      if (arg == 0) {
        hitplayer(o);
      } else if (arg > 0 && arg < OBJ_TABLE && objs[arg].kind == FIREBULLET) {
        killobj(o);
      }
      return 0;
    case MSG_UPDATE:
      if ((p.x & 15) == 0 && (p.y & 15) == 0) {
        const int cx = p.x >> 4, cy = p.y >> 4;
        const int track = tracktile(cx, cy);
        // A cell where the board's limits would not let it stand (the last column or row) is
        // off the track.
        auto ahead = [&](int dx, int dy) {
          return track >= 0 && onboard(o, 16 * (cx + dx), 16 * (cy + dy)) &&
                 tracktile(cx + dx, cy + dy) == track;
        };
        const int sx = sgn(p.xd), sy = sgn(p.yd);
        int dx = sx, dy = sy;
        if (dx == 0 && dy == 0) {
          if (rndn(2) == 0) {
            dx = 1;
          } else {
            dy = 1;
          }
        }
        if (!ahead(dx, dy)) {
          const int m = rndn(2) * 2 - 1;
          const int tx = dy * m, ty = dx * m;
          dx = tx;
          dy = ty;
          if (!ahead(dx, dy)) {
            dx = -dx;
            dy = -dy;
            if (!ahead(dx, dy)) {
              dx = -sx;
              dy = -sy;
              if (!ahead(dx, dy)) dx = dy = 0;
            }
          }
        }
        p.xd = s16(p.cnt * dx);
        p.yd = s16(p.cnt * dy);
      }
      trymove(o, s16(p.x + p.xd), s16(p.y + p.yd));
      return 1;
    default:
      return 0;
  }
}

}  // namespace rysa

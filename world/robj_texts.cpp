// Words and numbers in the play area: texts on the board, the floating points of a score, the
// invisible spots that put a message on the bottom line, and the banner of a running demo.
#include <cstdio>

#include "game/gr.h"
#include "game/sound.h"
#include "game/win.h"
#include "world/refresh.h"
#include "world/rman.h"
#include "world/robj_util.h"
#include "world/shell_services.h"

namespace rysa {

namespace {

constexpr s16 SND_MESSAGE = 20;
constexpr s16 DIGIT_SHAPE = 0x0400;  // digit d is shape d of the digits table
constexpr s16 DIGIT_PITCH = 4;
constexpr s16 TXTMSG_REARM = 8;

// A text placed on the board: xd its colour, yd its background (none in CGA), cnt the ticks
// it has left (0 or less: it stays).
s16 boardtext(s16 o, s16 msg, s16 font, s16 dy) {
  objtype& t = objs[o];
  switch (msg) {
    case MSG_DRAW:
      if (gamevp == nullptr) return 0;
      fontcolor(gamevp, t.xd, x_ourmode == kModeCga ? s16(0) : t.yd);
      wprint(gamevp, t.x, s16(t.y + dy), font, t.text);
      return 0;
    case MSG_UPDATE:
      if (t.cnt <= 0) return 0;
      t.cnt = s16(t.cnt - 1);
      if (t.cnt != 0) return 0;
      killobj(o);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// Text in the 6-pixel font, drawn one pixel lower.
s16 msg_text6(s16 o, s16 msg, s16) { return boardtext(o, msg, 2, 1); }

// Text in the 8-pixel font.
s16 msg_text8(s16 o, s16 msg, s16) { return boardtext(o, msg, 1, 0); }

// Floating points: stat the points, cnt the ticks left; xd, yd its speeds. It moves in an arc,
// down and then up ever faster, its digits cycling through four colours.
s16 msg_score(s16 o, s16 msg, s16) {
  objtype& s = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      if (gamevp != nullptr) fontcolor(gamevp, s16(wrapidx(s.cnt, 4) + 1), -1);
      // A minus sign has no picture: its place stays empty.
      char digits[8];
      const int n = std::snprintf(digits, sizeof digits, "%d", int(s.stat));
      for (int i = 0; i < n; ++i) {
        if (digits[i] >= '0' && digits[i] <= '9')
          drawcode(s16(DIGIT_SHAPE + (digits[i] - '0')), s16(s.x + DIGIT_PITCH * i), s.y);
      }
      return 0;
    }
    case MSG_UPDATE:
      s.cnt = s16(s.cnt - 1);
      if (s.cnt < 0 || !onscreen(o)) {
        killobj(o);
        return 1;
      }
      s.x = s16(s.x + s.xd);
      s.y = s16(s.y + s.yd);
      s.yd = s16(s.yd - 1);
      return 1;
    default:
      return 0;
  }
}

// Message spot: invisible; the first touch by anything shows its text, and it shows again
// only after eight ticks without a touch (stat counts them down).
s16 msg_txtmsg(s16 o, s16 msg, s16) {
  objtype& m = objs[o];
  switch (msg) {
    case MSG_TOUCH:
      if (m.stat == 0) {
        putbotmsg(m.text, 7);
        snd_play(3, SND_MESSAGE);
      }
      m.stat = TXTMSG_REARM;
      return 0;
    case MSG_UPDATE:
      if (m.stat > 0) m.stat = s16(m.stat - 1);
      return 1;
    default:
      return 0;
  }
}

// Demo banner: xd 0 the wide banner, otherwise the narrow one. It keeps to the upper left of
// the play area, wherever the view goes; CGA shows nothing.
s16 msg_mapdemo(s16 o, s16 msg, s16) {
  objtype& d = objs[o];
  switch (msg) {
    case MSG_DRAW: {
      if (x_ourmode == kModeCga) return 0;
      const s16 first = d.xd == 0 ? 16 : 20;
      const s16 pieces = d.xd == 0 ? 4 : 3;
      for (s16 i = 0; i < pieces; ++i) drawframe_at(o, s16(0x4000 + first + i), s16(d.x + 16 * i), d.y);
      return 0;
    }
    case MSG_UPDATE:
      if (designflag != 0 || gamevp == nullptr) return 1;
      d.x = s16(gamevp->originx + scrollxd + 16);
      d.y = s16(gamevp->originy + scrollyd + 4);
      return 1;
    default:
      return 0;
  }
}

}  // namespace rysa

// Behaviour handlers.
//
// PLACEHOLDERS: until each kind's behaviour is written, its handler only draws the object with
// frame 0 of its kind's shape table.
// Each later behaviour replaces its placeholder here.
#include "game/gr.h"
#include "game/grl.h"
#include "game/win.h"
#include "shell/verdan.h"
#include "world/rman.h"

namespace rysa {

namespace {

s16 draw_only(s16 o, s16 msg) {
  if (msg != MSG_DRAW || gamevp == nullptr) return 0;
  const objtype& obj = objs[o];
  if (obj.kind < 0 || obj.kind >= NUM_KINDS || kindtable[obj.kind] == 0) return 0;
  drawshape(gamevp, static_cast<s16>(kindtable[obj.kind] * 256), obj.x, obj.y);
  return 0;
}

// PLACEHOLDER for the text kinds: their text is drawn in the colours of xd (text) and yd
// (background, 0 in CGA), so that boards and pages can be read; they never count down.
s16 draw_text(s16 o, s16 msg, s16 font, s16 dy) {
  if (msg != MSG_DRAW || gamevp == nullptr || objs[o].text == nullptr) return 0;
  fontcolor(gamevp, objs[o].xd, x_ourmode == kModeCga ? s16(0) : objs[o].yd);
  wprint(gamevp, objs[o].x, s16(objs[o].y + dy), font, objs[o].text);
  return 0;
}

}  // namespace

// Kind 3: answers every message with 0 and draws nothing.
s16 msg_null(s16, s16, s16) { return 0; }

// PLACEHOLDER handlers: draw only.
s16 msg_zapper(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_text6(s16 o, s16 msg, s16) { return draw_text(o, msg, 2, 1); }
s16 msg_text8(s16 o, s16 msg, s16) { return draw_text(o, msg, 1, 0); }
s16 msg_score(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_fire(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_txtmsg(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_boulder(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_snake(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_boll(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_luma(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_knight(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_croc(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_skull(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_pac(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_vineclimb(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_mapdemo(s16 o, s16 msg, s16) { return draw_only(o, msg); }

}  // namespace rysa

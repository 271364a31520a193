// Behaviour handlers.
//
// PLACEHOLDERS: until each kind's behaviour is written, its handler only draws the object with
// frame 0 of its kind's shape table.
// Each later behaviour replaces its placeholder here.
#include "game/grl.h"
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

}  // namespace

// Kind 3: answers every message with 0 and draws nothing.
s16 msg_null(s16, s16, s16) { return 0; }

// PLACEHOLDER handlers: draw only.
s16 msg_zapper(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_text6(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_text8(s16 o, s16 msg, s16) { return draw_only(o, msg); }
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

// Behaviour handlers.
//
// PLACEHOLDERS: until each kind's behaviour is written, its handler only draws the object with
// frame 0 of its kind's shape table. The tile behaviour is inert.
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

// PLACEHOLDER tile behaviour: draws nothing, touches do nothing, no animation step.
s16 msg_block(s16, s16, s16) { return 0; }

// PLACEHOLDER handlers: draw only.
s16 msg_apple(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_macrotrig(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_checkpt(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_gorp(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_key(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_pad(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_wiseman(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_door(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_falldoor(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_bridger(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_token(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_switch(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_gem(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_stalag(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_kova(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_button(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_elev(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_flag(s16 o, s16 msg, s16) { return draw_only(o, msg); }

}  // namespace rysa

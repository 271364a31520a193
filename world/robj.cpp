// Behaviour handlers.
//
// PLACEHOLDERS: until each kind's behaviour is written, its handler only draws the object with
// frame 0 of its kind's shape table. The two effect spawners are inert.
// Each later behaviour replaces its placeholder here.
#include "game/grl.h"
#include "shell/verdan.h"
#include "world/rman.h"
#include "world/robj.h"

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

// PLACEHOLDER effect spawners: no debris, no flash.
void explode1(s16, s16, s16) {}
s16 explode2(s16) { return 0; }

// PLACEHOLDER until the player's forms exist: a transformation token changes nothing. Weak, so
// the real routine replaces it when it is linked.
[[gnu::weak]] void playerxfm(s16) {}

// PLACEHOLDER handlers: draw only.
s16 msg_knife(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_bigant(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_fly(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_demon(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_frog(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_inchworm(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_zapper(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_bobslug(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_fatso(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_fireball(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_cloud(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_text6(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_text8(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_tiny(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_score(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_ant(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_phoenix(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_fire(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_txtmsg(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_boulder(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_expl1(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_expl2(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_snake(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_searock(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_boll(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_luma(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_bat(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_knight(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_beenest(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_beeswarm(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_crab(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_croc(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_spinblad(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_skull(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_pac(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_rysafish(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_rysaspider(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_rysabird(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_rysafrog(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_bubble(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_jellyfish(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_badfish(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_firebullet(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_fishbullet(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_eyes(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_vineclimb(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_mapdemo(s16 o, s16 msg, s16) { return draw_only(o, msg); }
s16 msg_roman(s16 o, s16 msg, s16) { return draw_only(o, msg); }

}  // namespace rysa

// Helpers shared by the creature handlers.
#include "world/robj_util.h"

#include "game/grl.h"
#include "game/random.h"
#include "world/shell_services.h"

namespace rysa {

void (*drawspy)(s16 code, s16 x, s16 y) = nullptr;

// n must not be 0, as the modulo would divide by zero.
s16 rndn(s16 n) { return s16(rnd() % n); }

void drawcode(s16 code, s16 x, s16 y) {
  if (drawspy != nullptr) {
    drawspy(code, x, y);
    return;
  }
  if (gamevp != nullptr) drawshape(gamevp, code, x, y);
}

void drawframe_at(s16 o, s16 f, s16 x, s16 y) {
  const s16 kind = objs[o].kind;
  if (kind < 0 || kind >= NUM_KINDS || kindtable[kind] == 0) return;
  // The table number is shifted up by a byte and the frame added: table 5, frame 2 gives 1282.
  drawcode(s16(kindtable[kind] * 256 + f), x, y);
}

void drawframe(s16 o, s16 f) { drawframe_at(o, f, objs[o].x, objs[o].y); }

// The range test precedes the lookup, so an index outside objs simply counts as no missile.
bool ismissile(s16 t) { return t >= 0 && t < OBJ_TABLE && (kindflagsof(objs[t].kind) & KF_MISSILE); }

}  // namespace rysa

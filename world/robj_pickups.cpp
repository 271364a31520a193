// The things the player collects: apples, keys, gems, tokens, the bonus saucer and flags.
#include "game/grl.h"
#include "game/macro.h"
#include "game/sound.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

namespace {

constexpr s16 APPLE_TABLE = 9;  // apples 0-3, gems 4-7
constexpr s16 ITEM_TABLE = 14;
constexpr s16 KOVA_TABLE = 40;
constexpr s16 FLAG_TABLE = 5;
constexpr s16 MAX_HEALTH = 8;
constexpr s16 KOVA_TOUCHES = 10;  // bursts on the touch after these

// One step of a four-frame spin over eight ticks; redraw on every second tick.
s16 spin(objtype& obj, bool forward) {
  // Masking with 7 wraps both ways: stepping back from 0 gives -1, and -1 & 7 is 7. Any stored
  // count also ends up in 0-7.
  obj.cnt = s16((forward ? obj.cnt + 1 : obj.cnt - 1) & 7);
  return (obj.cnt & 1) == 0;
}

// The item of a token; -1 for a number outside the item tables (a damaged board).
s16 token_item(const objtype& t) { return t.cnt >= 0 && t.cnt < NUM_ITEMS ? t.cnt : -1; }

// The range test comes before objs is read, and o > 0 leaves out slot 0, the player.
bool bribable(s16 o) {
  return o > 0 && o < OBJ_TABLE && (objs[o].kind == ROMAN || objs[o].kind == DEMON);
}

// At full health the apple is still used up and scored. The score takes its position from the
// object, so killobj comes after it.
void eat_apple(s16 o) {
  const objtype& a = objs[o];
  if (pl.health < MAX_HEALTH) pl.health = s16(pl.health + 1);
  addscore(12, a.x, a.y);
  statmodflg |= CELL_MARKS;
  snd_play(2, 11);
  killobj(o);
  showhint(first_apple, "APPLES GIVE YOU HEALTH", 2);
}

// item must already be a valid index, since nothing here checks it before the inv_ tables are
// read; msg_token calls this only when token_item did not give -1.
void take_token(s16 o, s16 item) {
  if (inv_xfm[item] != 0) {
    playerxfm(item);  // the token stays: it works again on every touch
  } else {
    // inv_first counts the messages still to show: from 2, the first two touches show one and
    // later ones do not. Touches on a bag left lying count too.
    if (inv_first[item] != 0) {
      inv_first[item] = s16(inv_first[item] - 1);
      putbotmsg(inv_getmsg[item], 7);
    }
    snd_play(3, 25);
    // A second bag is left where it lies.
    if (item != INV_COINS || invcount(INV_COINS) == 0) {
      addinv(item);
      killobj(o);
    }
  }
  statmodflg |= CELL_MARKS;
}

}  // namespace

s16 msg_apple(s16 o, s16 msg, s16 arg) {
  objtype& a = objs[o];
  switch (msg) {
    case MSG_DRAW:
      // The mask and halving give frames 0-3 for any stored count: 5 gives 2, and so does 13.
      drawat(frameshape(APPLE_TABLE, (a.cnt & 7) / 2), a.x, a.y);
      return 0;
    case MSG_UPDATE:
      return spin(a, a.xd > 0);
    case MSG_TOUCH:
      if (a.stat > 0) {  // a text apple, set off by anything that touches
        snd_play(6, 25);
        // stat picks the text, so it is read before killobj. This branch gives neither health nor
        // score.
        dotextmsg(a.stat);
        killobj(o);
      } else if (arg == 0) {
        eat_apple(o);
      }
      return 0;
    default:
      return 0;
  }
}

s16 msg_key(s16 o, s16 msg, s16 arg) {
  objtype& k = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawat(frameshape(ITEM_TABLE, 6 + (k.cnt & 7) / 2), k.x, k.y);
      return 0;
    case MSG_UPDATE:
      return spin(k, true);
    case MSG_TOUCH:
      if (arg != 0) return 0;
      addinv(INV_KEY);
      snd_play(3, 6);
      killobj(o);
      showhint(first_key, "YOU FOUND A KEY!", 2);
      return 0;
    default:
      return 0;
  }
}

s16 msg_gem(s16 o, s16 msg, s16 arg) {
  objtype& g = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawat(frameshape(APPLE_TABLE, 4 + (g.cnt & 7) / 2), g.x, g.y);
      return 0;
    case MSG_UPDATE:
      return spin(g, true);
    case MSG_TOUCH:
      if (arg != 0) return 0;
      showhint(first_touchgem, "USE GEMS TO OPEN DOORS ON THE MAP", 2);
      addinv(INV_GEM);
      snd_play(3, 16);
      addscore(23, g.x, g.y);
      killobj(o);
      return 0;
    default:
      return 0;
  }
}

s16 msg_token(s16 o, s16 msg, s16 arg) {
  objtype& t = objs[o];
  const s16 item = token_item(t);
  switch (msg) {
    case MSG_DRAW:
      // A damaged item number is -1 here; the token is then not drawn, and inv_shape is not
      // indexed with it.
      if (item >= 0) drawat(frameshape(ITEM_TABLE, inv_shape[item]), t.x, t.y);
      return 0;
    case MSG_UPDATE:
      if (item != INV_COINS) return 0;
      trymove(o, t.x, s16(t.y + 1));  // a bag falls until it rests
      return 1;
    case MSG_TOUCH:
      if (arg == 0) {
        if (item >= 0) take_token(o, item);
      } else if (bribable(arg)) {
        killobj(o);
        // extra = 1 is what msg_roman tests before it bites. bribable has already bounded arg, so
        // the index is in range.
        objs[arg].extra = 1;
      }
      return 0;
    default:
      return 0;
  }
}

s16 msg_kova(s16 o, s16 msg, s16 arg) {
  objtype& k = objs[o];
  switch (msg) {
    case MSG_DRAW:
      // The frame comes from the shared gamecount, not from the object, so all saucers spin in
      // step.
      drawat(frameshape(KOVA_TABLE, gamecount & 7), k.x, k.y);
      return 0;
    case MSG_UPDATE:
      return 1;
    case MSG_TOUCH:
      if (arg != 0) return 0;
      addscore(25, k.x, k.y);
      k.stat = s16(k.stat + 1);
      // stat is raised before the test: starting from 0, touches 1 to 10 only score, and the 11th
      // scores and then bursts the saucer.
      if (k.stat > KOVA_TOUCHES) {
        explode1(k.x, k.y, 10);
        killobj(o);
        snd_play(3, 48);
      } else {
        snd_play(2, 32);
      }
      return 0;
    default:
      return 0;
  }
}

s16 msg_flag(s16 o, s16 msg, s16 arg) {
  objtype& f = objs[o];
  switch (msg) {
    case MSG_DRAW:
      // cnt 0-5 gives frames 1-3: a count of 4 draws 1 + 2 = 3.
      drawat(frameshape(FLAG_TABLE, 1 + f.cnt / 2), f.x + 2, f.y);
      return 0;
    case MSG_UPDATE:
      f.cnt = s16(f.cnt + 1);
      if (f.cnt >= 6 || f.cnt < 0) f.cnt = 0;
      return (f.cnt & 1) == 0;
    case MSG_TOUCH:
      // stat limits the flag to one score; the flag itself stays and keeps waving.
      if (arg != 0 || f.stat != 0) return 0;
      f.stat = 1;
      addscore(6, f.x, f.y);
      snd_play(2, 32);
      explode1(f.x, f.y, 5);
      return 0;
    default:
      return 0;
  }
}

}  // namespace rysa

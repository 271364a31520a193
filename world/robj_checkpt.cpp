// Checkpoints, the trigger senders (pads, switches, buttons), the wise man, the decorative
// figure and the inert macro trigger.
#include <cstdio>
#include <cstring>

#include "game/gamectrl.h"
#include "game/grl.h"
#include "game/macro.h"
#include "game/sound.h"
#include "game/win.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/rplayer.h"
#include "world/shell_services.h"

namespace rysa {

namespace {

constexpr s16 CHECKPT_ENDS_VOLUME = 3;
constexpr s16 STAT_RISING = 4;
constexpr s16 MARKER_TABLE = 1;
constexpr s16 SWITCH_TABLE = 60;
constexpr s16 BUTTON_TABLE = 49;
constexpr s16 WISEMAN_TABLE = 11;
constexpr s16 GORP_TABLE = 57;
constexpr s16 MAX_SPEAKER_SOUND = 127;

bool overlaps_player(const objtype& a) {
  const objtype& p = objs[0];
  return a.x + a.xl > p.x && p.x + p.xl > a.x && a.y + a.yl > p.y && p.y + p.yl > a.y;
}

// The checkpoint's own tune on the speaker is 50 + its number; a number from a damaged board
// that names no speaker sequence plays nothing.
void checkpoint_sound(s16 number) {
  if (vocflag != 0) {
    snd_play(4, 5);
    return;
  }
  const int sound = 50 + number;
  if (sound >= 0 && sound <= MAX_SPEAKER_SOUND) snd_play(4, s16(sound));
}

void reach_checkpoint(objtype& c) {
  if (c.stat == CHECKPT_ENDS_VOLUME) {
    macrecend();
    gameover = 2;
    return;
  }
  if (c.cnt == pl.level) return;
  checkpoint_sound(c.cnt);
  if (c.cnt != 0) pl.level = c.cnt;
  objtype& p = objs[0];
  if (p.kind == TINY) {
    moveobj(0, c.xd, c.yd);
  } else {
    moveobj(0, c.x, s16(c.y - 16));
    p.stat = STAT_RISING;
    p.statcount = 0;
  }
  // A text that does not fit newlevel or names a file outside the current folder is refused.
  if (c.text != nullptr && leveltextok(c.text)) std::strcpy(newlevel, c.text);
}

}  // namespace

s16 msg_checkpt(s16 o, s16 msg, s16 arg) {
  objtype& c = objs[o];
  switch (msg) {
    case MSG_DRAW:
      if (designflag != 0 && gamevp != nullptr) {
        char number[8];
        std::snprintf(number, sizeof number, "%d", c.cnt);
        fontcolor(gamevp, 5, -1);
        wprint(gamevp, s16(c.x + 4), s16(c.y + 4), 2, number);
      }
      return 0;
    case MSG_UPDATE:
      if (overlaps_player(c)) {
        c.xd = objs[0].x;
        c.yd = objs[0].y;
      }
      return 0;
    case MSG_TOUCH:
      if (arg == 0) reach_checkpoint(c);
      return 0;
    default:
      return 0;
  }
}

s16 msg_pad(s16 o, s16 msg, s16 arg) {
  const objtype& pad = objs[o];
  if (msg == MSG_DRAW) {
    if (designflag != 0) drawat(frameshape(MARKER_TABLE, 64), pad.x + 4, pad.y + 4);
  } else if (msg == MSG_TOUCH && arg == 0) {
    const s16 m = pad.stat == -1 ? MSG_TRIGOFF : pad.stat == 1 ? MSG_TRIGON : MSG_TRIGGER;
    sendtrig(pad.cnt, m, o);
  }
  return 0;
}

s16 msg_switch(s16 o, s16 msg, s16 arg) {
  objtype& sw = objs[o];
  if (msg == MSG_DRAW) {
    drawat(frameshape(SWITCH_TABLE, sw.stat), sw.x, sw.y);
    return 0;
  }
  if (msg != MSG_TOUCH || arg != 0) return 0;
  if (dy1 != 0) objs[0].yd = 0;  // she does not look up or down at a switch
  showhint(first_switch, "Press UP/DOWN to toggle switch", 2);
  if (dy1 < 0 && sw.stat == 1) {
    sw.stat = 0;
    snd_play(2, 23);
    sendtrig(sw.cnt, sw.xd == 1 ? MSG_TRIGGER : MSG_TRIGON, o);
  } else if (dy1 > 0 && sw.stat == 0) {
    sw.stat = 1;
    snd_play(2, 24);
    sendtrig(sw.cnt, sw.xd == 1 ? MSG_TRIGGER : MSG_TRIGOFF, o);
  }
  return 0;
}

s16 msg_button(s16 o, s16 msg, s16) {
  objtype& b = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawat(frameshape(BUTTON_TABLE, 1 - b.stat + (b.xd > 0 ? 2 : 0)), b.x, b.y);
      return 0;
    case MSG_TOUCH:
      // Pressed once per contact: it toggles again only after three ticks without one.
      if (b.substat == 0) {
        b.stat = s16(1 - b.stat);
        sendtrig(b.cnt, b.stat == 1 ? MSG_TRIGOFF : MSG_TRIGON, o);
        snd_play(3, 44);
      }
      b.substat = 3;
      return 0;
    case MSG_UPDATE:
      if (b.substat > 0) b.substat = s16(b.substat - 1);
      return 0;
    default:
      return 0;
  }
}

s16 msg_wiseman(s16 o, s16 msg, s16 arg) {
  objtype& w = objs[o];
  switch (msg) {
    case MSG_DRAW:
      drawat(frameshape(WISEMAN_TABLE, w.stat + (w.xd > 0 ? 5 : 0)), w.x, w.y);
      return 0;
    case MSG_UPDATE:
      if (w.cnt != 0) {
        w.cnt = s16(w.cnt - 1);
        return 0;
      }
      w.stat = s16((w.stat + 1) & 3);
      w.cnt = 1;
      if (crawl(o, w.xd, 0) == 0) w.xd = s16(-w.xd);
      return 1;
    case MSG_TOUCH:
      // A wise man without a text says nothing.
      if (arg == 0 && w.hitdelay == 0) {
        if (w.text != nullptr) putbotmsg(w.text, 7);
        w.hitdelay = 3;
      }
      return 0;
    default:
      return 0;
  }
}

s16 msg_gorp(s16 o, s16 msg, s16) {
  if (msg == MSG_DRAW) drawat(frameshape(GORP_TABLE, objs[o].stat), objs[o].x, objs[o].y);
  return 0;
}

// Draws nothing and does nothing; its update answers 1, so it is marked for redraw each tick.
s16 msg_macrotrig(s16, s16 msg, s16) { return msg == MSG_UPDATE ? 1 : 0; }

}  // namespace rysa

// The player record: inventory, score, damage and death, re-entry at a checkpoint.
#include "world/rplayer.h"

#include <algorithm>
#include <cstring>

#include "game/sound.h"
#include "world/refresh.h"
#include "world/rinfo.h"
#include "world/rman.h"
#include "world/robj.h"
#include "world/shell_services.h"

namespace rysa {

// Owns the player record and carries out the changes to it. A creature's touch goes through
// hitplayer to p_ouch, which lowers health or, at zero, puts object 0 into the dying state. When
// that state has run its ticks, p_reenter places her at the checkpoint numbered pl.level in the
// rising state. Object 0 and pl therefore change together, and p_reenter relies on pl.level being
// right before it is called.
pltype pl;

const s16 inv_shape[NUM_ITEMS] = {0x26, 0x0C, 0x0D, 0x0B, 0x0E, 0x0F, 0x12, 0x14, 0x23, 0x24, 0x25};
const s16 inv_xfm[NUM_ITEMS] = {1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0};
const char* const inv_getmsg[NUM_ITEMS] = {
    "FOOF!",           "USE KEYS TO OPEN DOORS", "YOU FOUND A KNIFE",   "YOU FOUND A GEM",
    "POOF!",           "ZZZZZZZT!",              "A BAG OF COINS!",     "KABOOM!",
    xblademsg,         "EXTRA JUMPING POWER",    "SHIELD OF INVINCIBILITY",
};
s16 inv_first[NUM_ITEMS];  // set by inithints at program start

namespace {

constexpr s16 HIT_COOLDOWN = 3;
constexpr s16 SCORE_LIFETIME = 16;
constexpr s16 STAT_RISING = 4;
constexpr s16 STAT_DYING = 5;
constexpr s16 CHECKPT_RELOADS = 1;  // a checkpoint's stat: restart its level after a death
constexpr s16 SND_OUCH = 19;
constexpr s16 SND_DEATH = 39;  // plus the death type
constexpr s16 DEATH_DEBRIS = 10;

bool is_directive(const char* text) {
  return text != nullptr && (text[0] == '*' || text[0] == '#' || text[0] == '&');
}

// Copies a checkpoint's directive into newlevel; one that does not fit, or names a file
// outside the current folder, is not a directive.
bool take_directive(s16 c) {
  if (c == 0) return false;
  const char* text = objs[c].text;
  if (!is_directive(text) || !leveltextok(text)) return false;
  std::strcpy(newlevel, text);
  return true;
}

}  // namespace

s16 invheld() { return std::clamp<s16>(pl.numinv, 0, MAX_INV); }

void addinv(s16 item) {
  const s16 held = invheld();
  if (held >= MAX_INV) return;
  pl.inv[held] = item;
  pl.numinv = s16(held + 1);
  statmodflg |= CELL_MARKS;
}

s16 takeinv(s16 item) {
  const s16 held = invheld();
  for (s16 i = 0; i < held; ++i) {
    if (pl.inv[i] != item) continue;
    // Closes the gap and keeps the order: with 4 held and a match at 1, entries 2 and 3 move to 1
    // and 2. One call removes one entry, which is why initinv loops.
    std::copy(pl.inv + i + 1, pl.inv + held, pl.inv + i);
    pl.numinv = s16(held - 1);
    statmodflg |= CELL_MARKS;
    return 1;
  }
  return 0;
}

s16 invcount(s16 item) { return s16(std::count(pl.inv, pl.inv + invheld(), item)); }

void initinv() {
  pl.health = START_HEALTH;
  while (takeinv(INV_HUMAN)) {
  }
}

void resetplayer() {
  pl.numinv = 0;
  pl.level = 1;
  initinv();
  std::fill(std::begin(pl.spare), std::end(pl.spare), u8(0));
}

void addscore(s16 points, s16 x, s16 y) {
  const s16 o = addobj(SCORE, x, y);
  if (o != 0) {
    objtype& popup = objs[o];
    popup.stat = points;
    popup.cnt = SCORE_LIFETIME;
    popup.xd = x > objs[0].x ? 2 : (x < objs[0].x ? -2 : 0);
    popup.yd = 3;
    setobjsize(o);
  }
  statmodflg |= CELL_MARKS;
  pl.score = s32(u32(pl.score) + u32(s32(points)));  // wraps rather than overflows
}

void playerkill(s16 o) {
  if (o <= 0 || o >= OBJ_TABLE) return;
  const s16 kind = objs[o].kind;
  const s16 points = kind >= 0 && kind < NUM_KINDS ? kindscore[kind] : 0;
  addscore(points, objs[o].x, objs[o].y);
  notemod(o);
  killobj(o);
}

bool playersafe() {
  const objtype& p = objs[0];
  return p.kind == PLAYER && (statflags(p.stat) & ST_SAFE) != 0;
}

void p_ouch(s16 amount, s16 type) {
  objtype& p = objs[0];
  if (p.kind == TINY) return;
  if (playersafe()) return;
  // Each shield held takes off one point: a hit of 1 against one shield does nothing, while 256
  // against 15 shields still leaves 241.
  const s16 rest = s16(amount - invcount(INV_SHIELD));
  if (rest <= 0) return;

  statmodflg |= CELL_MARKS;
  pl.health = s16(pl.health - rest);
  pl.hurt = 1;
  if (pl.health > 0) {
    snd_play(4, SND_OUCH);
    return;
  }

  pl.health = 0;
  // Another form must give way to her own here, because playersafe protects only the kind PLAYER.
  p.kind = PLAYER;
  p.xl = 16;
  p.yl = 32;
  p.stat = STAT_DYING;
  p.statcount = 0;
  p.substat = type;
  // Moves up to the nearest multiple of 16 strictly above: y 50 becomes 48, and y 48 becomes 32.
  if (type == 1) p.y = s16((p.y - 1) & ~15);
  p.yd = -12;
  snd_play(4, s16(SND_DEATH + type));
  explode1(p.x, p.y, DEATH_DEBRIS);
}

void hitplayer(s16 o) {
  if (o < 0 || o >= OBJ_TABLE) return;
  if (objs[o].hitdelay == 0 && !playersafe()) p_ouch(1, 0);
  // Set again on every touch, even one that did no damage, so the cool-down runs from the last
  // touch and not from the last hit.
  objs[o].hitdelay = HIT_COOLDOWN;
}

s16 findcheckpt(s16 n) {
  const s16 live = std::clamp<s16>(numobjs, 0, MAX_OBJS);
  // Starts at 1 because 0 reports no match; among duplicates the lowest index wins.
  for (s16 o = 1; o < live; ++o) {
    if (objs[o].kind == CHECKPT && objs[o].cnt == n) return o;
  }
  return 0;
}

void dolevelsong() {
  if (!take_directive(findcheckpt(pl.level))) take_directive(findcheckpt(0));
}

void p_reenter(s16 reload) {
  statmodflg |= CELL_MARKS;
  // The position is read before loadboard can replace the objects. Without a checkpoint c is 0, so
  // her own position serves.
  const s16 c = findcheckpt(pl.level);
  const s16 cx = objs[c].x;
  s16 cy = objs[c].y;
  if (objs[0].kind != TINY) cy = s16(cy - 16);

  if (c != 0 && reload != 0 && objs[c].stat == CHECKPT_RELOADS) {
    // Board files carry a player record too, so the level and entry score are held across
    // loadboard and put back after it.
    const s16 level = pl.level;
    const s32 entry = pl.entryscore;
    loadboard(curlevel);
    pl.level = level;
    pl.score = entry;
    pl.health = START_HEALTH;
  }
  pl.entryscore = pl.score;
  dolevelsong();

  objtype& p = objs[0];
  p.x = s16(cx & ~7);
  p.y = cy;
  setorigin();
  for (auto& column : bd)
    for (u16& cell : column) cell |= CELL_MARKS;
  p.stat = STAT_RISING;
  p.statcount = 0;
}

}  // namespace rysa

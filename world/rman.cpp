// The object table, the kind tables and the message dispatch.
#include "world/rman.h"

#include "pc/dos.h"
#include "world/rplayer.h"

namespace rysa {

// Keeps the live objects packed in objs from index 0, the player, up to numobjs. initobjinfo has
// to run first, because it spreads the constant kind rows over the per-kind arrays that addobj,
// initobjs and sendmsg read. Messages reach an object through sendmsg, which picks the handler by
// the kind stored in the record. Removal takes two steps: killobj turns the kind into KILLME, and
// purgeobjs later frees the text and closes the gaps.
objtype objs[OBJ_TABLE];
s16 numobjs = 1;
// update_active compares this with a copy taken at its start, so only the change matters, not the
// value.
u16 objgeneration = 0;

msgfunc kindmsg[NUM_KINDS];
const char* kindname[NUM_KINDS];
s16 kindxl[NUM_KINDS];
s16 kindyl[NUM_KINDS];
u16 kindflags[NUM_KINDS];
s16 kindtable[NUM_KINDS];
s16 kindscore[NUM_KINDS];

// Kind 3, the killed object: answers every message with 0 and draws nothing.
s16 msg_null(s16, s16, s16) { return 0; }

namespace {

struct KindRow {
  const char* name;
  // Kinds may share a handler: BUNNY and FROG both use msg_frog and differ here in size, table and
  // score.
  msgfunc handler;
  s16 xl, yl;
  u16 flags;
  s16 table;
  s16 score;
};

constexpr u16 KNIFE_BLADE = KF_KNIFE | KF_BLADE;
// Includes KF_TOUCHER, so update_active sends touch messages for these kinds when they overlap
// another object.
constexpr u16 MISSILE = KF_TOUCHER | KF_MISSILE;

// One row per kind, in kind order.
constexpr KindRow kind_rows[NUM_KINDS] = {
    {"PLAYER", msg_player, 16, 32, KF_TOUCHER, 8, 0},
    {"APPLE", msg_apple, 12, 12, 0, 9, 12},
    {"KNIFE", msg_knife, 10, 10, MISSILE, 13, 0},
    {"KILLME", msg_null, 0, 0, 0, 0, 0},
    {"BIGANT", msg_bigant, 24, 16, KNIFE_BLADE, 59, 8},
    {"FLY", msg_fly, 16, 14, KF_KNIFE, 60, 3},
    {"MACROTRIG", msg_macrotrig, 0, 0, KF_TOUCHER, 0, 0},
    {"DEMON", msg_demon, 32, 32, 0, 43, 20},
    {"BUNNY", msg_frog, 8, 8, KNIFE_BLADE, 58, 2},
    {"INCHWORM", msg_inchworm, 16, 8, KNIFE_BLADE, 22, 3},
    {"ZAPPER", msg_zapper, 32, 16, 0, 28, 0},
    {"BOBSLUG", msg_bobslug, 24, 24, KF_BLADE, 52, 5},
    {"CHECKPT", msg_checkpt, 16, 16, KF_TEXT, 0, 0},
    {"GORP", msg_gorp, 24, 32, 0, 57, 0},
    {"KEY", msg_key, 16, 8, 0, 14, 0},
    {"PAD", msg_pad, 16, 16, 0, 0, 0},
    {"WISEMAN", msg_wiseman, 16, 24, KF_TEXT, 11, 0},
    {"FATSO", msg_fatso, 20, 28, KNIFE_BLADE, 44, 12},
    {"FIREBALL", msg_fireball, 16, 16, 0, 26, 0},
    {"CLOUD", msg_cloud, 16, 16, 0, 10, 0},
    {"TEXT6", msg_text6, 6, 7, KF_TEXT, 0, 0},
    {"TEXT8", msg_text8, 8, 8, KF_TEXT, 0, 0},
    {"FROG", msg_frog, 14, 10, KNIFE_BLADE, 63, 15},
    {"TINY", msg_tiny, 4, 10, KF_TOUCHER, 16, 0},
    {"DOOR", msg_door, 16, 24, KF_TRIGGER, 0, 0},
    {"FALLDOOR", msg_falldoor, 16, 16, KF_TRIGGER, 14, 0},
    {"BRIDGER", msg_bridger, 0, 0, KF_TRIGGER, 0, 0},
    {"SCORE", msg_score, 4, 5, 0, 0, 0},
    {"TOKEN", msg_token, 16, 16, KF_TOUCHER, 0, 0},
    {"ANT", msg_ant, 32, 16, KNIFE_BLADE, 10, 6},
    {"PHOENIX", msg_phoenix, 16, 16, KNIFE_BLADE, 11, 4},
    {"FIRE", msg_fire, 16, 32, 0, 12, 0},
    {"SWITCH", msg_switch, 16, 16, KF_TOUCHER, 60, 0},
    {"GEM", msg_gem, 16, 16, 0, 9, 23},
    {"TXTMSG", msg_txtmsg, 16, 16, KF_TOUCHER, 14, 0},
    {"BOULDER", msg_boulder, 16, 16, 0, 0, 0},
    {"EXPL1", msg_expl1, 16, 32, 0, 46, 0},
    {"EXPL2", msg_expl2, 16, 32, 0, 14, 0},
    {"STALAG", msg_stalag, 16, 16, KF_TRIGGER, 0, 0},
    {"SNAKE", msg_snake, 56, 16, KF_BLADE, 15, 35},
    {"SEAROCK", msg_searock, 16, 16, 0, 14, 0},
    {"BOLL", msg_boll, 14, 14, 0, 31, 0},
    {"LUMA", msg_luma, 20, 24, KF_TRIGGER, 33, 0},
    {"BAT", msg_bat, 26, 32, KNIFE_BLADE, 35, 4},
    {"KNIGHT", msg_knight, 32, 32, KF_TRIGGER, 36, 0},
    {"BEENEST", msg_beenest, 16, 16, 0, 37, 11},
    {"BEESWARM", msg_beeswarm, 16, 16, 0, 37, 0},
    {"CRAB", msg_crab, 16, 16, KNIFE_BLADE, 38, 2},
    {"CROC", msg_croc, 64, 8, KNIFE_BLADE, 39, 3},
    {"KOVA", msg_kova, 32, 16, 0, 40, 35},
    {"SPINBLAD", msg_spinblad, 16, 16, MISSILE, 45, 0},
    {"SKULL", msg_skull, 22, 26, KF_TRIGGER, 47, 0},
    {"BUTTON", msg_button, 16, 16, KF_TOUCHER, 49, 0},
    {"PAC", msg_pac, 16, 16, KF_BLADE, 50, 0},
    {"RYSAFISH", msg_rysafish, 24, 16, KF_TOUCHER, 51, 0},
    {"RYSASPIDER", msg_rysaspider, 16, 16, KF_TOUCHER, 0, 0},
    {"RYSABIRD", msg_rysabird, 16, 16, KF_TOUCHER, 11, 0},
    {"RYSAFROG", msg_rysafrog, 14, 10, KF_TOUCHER, 63, 0},
    {"BUBBLE", msg_bubble, 8, 8, 0, 51, 0},
    {"JELLYFISH", msg_jellyfish, 16, 24, 0, 51, 0},
    {"BADFISH", msg_badfish, 28, 16, 0, 51, 7},
    {"ELEV", msg_elev, 16, 16, KF_TRIGGER, 0, 0},
    {"FIREBULLET", msg_firebullet, 16, 16, MISSILE, 26, 0},
    {"FISHBULLET", msg_fishbullet, 12, 5, MISSILE, 51, 0},
    {"EYE", msg_eyes, 16, 12, KF_KNIFE | KF_TRIGGER, 62, 3},
    {"VINECLIMB", msg_vineclimb, 16, 8, 0, 61, 0},
    {"FLAG", msg_flag, 36, 16, KF_TOUCHER, 5, 0},
    {"MAPDEMO", msg_mapdemo, 64, 16, 0, 3, 0},
    {"ROMAN", msg_roman, 16, 32, KNIFE_BLADE, 44, 12},
};

bool valid_kind(s16 kind) { return kind >= 0 && kind < NUM_KINDS; }
bool valid_index(s16 o) { return o >= 0 && o < OBJ_TABLE; }

// Live records: 1 to 256, whatever numobjs says.
s16 live_count() { return numobjs < 1 ? 1 : (numobjs > MAX_OBJS ? MAX_OBJS : numobjs); }

// Clearing the pointer keeps a second call on the same record from freeing the block twice.
void free_text(objtype& obj) {
  if (obj.text != nullptr) pc::dos_free(obj.text);
  obj.text = nullptr;
}

}  // namespace

void initobjinfo() {
  for (s16 k = 0; k < NUM_KINDS; ++k) {
    const KindRow& row = kind_rows[k];
    kindmsg[k] = row.handler;
    kindname[k] = row.name;
    kindxl[k] = row.xl;
    kindyl[k] = row.yl;
    kindflags[k] = row.flags;
    kindtable[k] = row.table;
    kindscore[k] = row.score;
  }
}

u16 kindflagsof(s16 kind) { return valid_kind(kind) ? kindflags[kind] : 0; }

s16 sendmsg(s16 o, s16 msg, s16 arg) {
  // The index is checked against the table size, not numobjs, so a record past the live ones still
  // gets its message.
  if (!valid_index(o)) return 0;
  const s16 kind = objs[o].kind;
  if (!valid_kind(kind) || kindmsg[kind] == nullptr) return 0;
  return kindmsg[kind](o, msg, arg);
}

void initobjs() {
  ++objgeneration;
  numobjs = 1;
  objtype& player = objs[0];
  // The player's redraw marks survive the reset; clearing them with the rest would lose a redraw
  // still due.
  const u16 keep_marks = player.modflg;
  player = objtype{};
  player.kind = PLAYER;
  player.x = 32;
  player.y = 32;
  player.xl = kindxl[PLAYER];
  player.yl = kindyl[PLAYER];
  player.modflg = keep_marks;
  resetplayer();
}

void zapobjs() {
  const s16 live = live_count();
  // Only live records own their text. Slots past numobjs can still hold pointers that purgeobjs
  // copied to a lower slot, so freeing those too would free a block twice.
  for (s16 o = 0; o < live; ++o) free_text(objs[o]);
  initobjs();
}

s16 addobj(s16 kind, s16 x, s16 y) {
  // Index 0 belongs to the player, so 0 can double as the failure result; a numobjs below 1 is
  // refused because it would hand out that slot.
  if (numobjs >= MAX_OBJS || numobjs < 1) return 0;
  const s16 o = numobjs++;
  objtype& obj = objs[o];
  // Overwrites without freeing: a text pointer left in this slot is a stale copy whose block
  // belongs to a record that moved down.
  obj = objtype{};
  obj.kind = static_cast<s8>(kind);
  obj.x = x;
  obj.y = y;
  obj.xl = valid_kind(kind) ? kindxl[kind] : 0;
  obj.yl = valid_kind(kind) ? kindyl[kind] : 0;
  return o;
}

// The record keeps its slot and text until purgeobjs, so indexes held during a tick, such as those
// in scrnobjs, stay valid. The marks make update_active redraw the cells it stood on.
void killobj(s16 o) {
  if (!valid_index(o)) return;
  objs[o].kind = KILLME;
  objs[o].modflg |= 0xC000;
}

// Survivors keep their order but their indexes shift: with 0 to 4 live and 2 killed, 3 moves to 2,
// 4 moves to 3 and numobjs becomes 4. Indexes saved before the call may then name another object,
// and objgeneration does not change to tell.
void purgeobjs() {
  const s16 live = live_count();
  s16 kept = 0;
  for (s16 o = 0; o < live; ++o) {
    if (objs[o].kind == KILLME) {
      free_text(objs[o]);
      continue;
    }
    if (kept != o) objs[kept] = objs[o];
    ++kept;
  }
  numobjs = kept;
}

s16 countobj(s16 kind) {
  const s16 live = live_count();
  s16 count = 0;
  for (s16 o = 0; o < live; ++o) {
    if (objs[o].kind == kind) ++count;
  }
  return count;
}

void setobjsize(s16 o) {
  if (!valid_index(o)) return;
  objtype& obj = objs[o];
  const s16 kind = obj.kind;
  obj.xl = valid_kind(kind) ? kindxl[kind] : 0;
  obj.yl = valid_kind(kind) ? kindyl[kind] : 0;
  // Counting stops at 4095 characters, so that the widest TEXT8 line, 8 * 4095 = 32760, still fits
  // in an s16. No text gives a width of 0.
  s16 length = 0;
  if (obj.text != nullptr) {
    while (obj.text[length] != 0 && length < 4095) ++length;
  }
  if (kind == TEXT6) obj.xl = static_cast<s16>(6 * length);
  if (kind == TEXT8) obj.xl = static_cast<s16>(8 * length);
  if (kind == SCORE) {
    // Held in 32 bits so that -32768 can be negated. A stat of -120 counts 4 characters, and with
    // 2 added and a kind width of 4 the object becomes 24 pixels wide.
    s32 value = obj.stat;
    s16 digits = value < 0 ? 2 : 1;  // the minus sign counts
    if (value < 0) value = -value;
    while (value >= 10) {
      value /= 10;
      ++digits;
    }
    obj.xl = static_cast<s16>((digits + 2) * kindxl[SCORE]);
  }
}

void sendtrig(s16 n, s16 msg, s16 sender) {
  // numobjs is read again on each pass, so objects that a handler appends are visited in the same
  // walk.
  for (s16 o = 0; o < numobjs && o < MAX_OBJS; ++o) {
    if ((kindflagsof(objs[o].kind) & KF_TRIGGER) && objs[o].cnt == n) {
      sendmsg(o, msg, sender);
    }
  }
}

}  // namespace rysa

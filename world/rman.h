// Objects: the object table, the kind tables, the behaviour protocol, movement and collision,
// and the update tick.
#pragma once
#include "game/defs.h"

namespace rysa {

constexpr s16 MAX_OBJS = 256;      // live objects at most
constexpr s16 OBJ_TABLE = 258;     // records in the table
constexpr s16 NUM_KINDS = 69;
constexpr s16 MAX_SCRNOBJS = 192;  // active objects per tick at most

struct objtype {
  s8 kind;
  s16 x, y;
  s16 xd, yd;
  s16 xl, yl;
  s16 stat;
  s16 substat;
  s16 statcount;
  s16 cnt;
  u16 modflg;
  char* text;  // owned; allocated with pc::dos_alloc, freed by purgeobjs and zapobjs
  s16 extra;
  s16 hitdelay;
};

// Object kinds.
enum : s8 {
  PLAYER, APPLE, KNIFE, KILLME, BIGANT, FLY, MACROTRIG, DEMON, BUNNY, INCHWORM,
  ZAPPER, BOBSLUG, CHECKPT, GORP, KEY, PAD, WISEMAN, FATSO, FIREBALL, CLOUD,
  TEXT6, TEXT8, FROG, TINY, DOOR, FALLDOOR, BRIDGER, SCORE, TOKEN, ANT,
  PHOENIX, FIRE, SWITCH, GEM, TXTMSG, BOULDER, EXPL1, EXPL2, STALAG, SNAKE,
  SEAROCK, BOLL, LUMA, BAT, KNIGHT, BEENEST, BEESWARM, CRAB, CROC, KOVA,
  SPINBLAD, SKULL, BUTTON, PAC, RYSAFISH, RYSASPIDER, RYSABIRD, RYSAFROG, BUBBLE, JELLYFISH,
  BADFISH, ELEV, FIREBULLET, FISHBULLET, EYE, VINECLIMB, FLAG, MAPDEMO, ROMAN,
};

// Kind flag bits.
constexpr u16 KF_TOUCHER = 0x0008;
constexpr u16 KF_TEXT = 0x0040;
constexpr u16 KF_KNIFE = 0x0080;
constexpr u16 KF_TRIGGER = 0x0100;
constexpr u16 KF_BLADE = 0x0400;
constexpr u16 KF_MISSILE = 0x4000;

// Behaviour messages.
constexpr s16 MSG_DRAW = 0;
constexpr s16 MSG_TOUCH = 1;
constexpr s16 MSG_UPDATE = 2;
constexpr s16 MSG_TRIGGER = 3;
constexpr s16 MSG_TRIGOFF = 4;
constexpr s16 MSG_TRIGON = 5;

using msgfunc = s16 (*)(s16 obj, s16 msg, s16 arg);

extern objtype objs[OBJ_TABLE];
extern s16 numobjs;

extern msgfunc kindmsg[NUM_KINDS];
extern const char* kindname[NUM_KINDS];
extern s16 kindxl[NUM_KINDS];
extern s16 kindyl[NUM_KINDS];
extern u16 kindflags[NUM_KINDS];
extern s16 kindtable[NUM_KINDS];
extern s16 kindscore[NUM_KINDS];

// Bumped whenever the object table is reset (initobjs, zapobjs, loading a board), so that a
// walk over the table can tell that the table under it was replaced.
extern u16 objgeneration;

// --- table management ---
void initobjinfo();
void initobjs();
void zapobjs();
s16 addobj(s16 kind, s16 x, s16 y);  // 0: table full, nothing made
void killobj(s16 o);
void purgeobjs();
s16 countobj(s16 kind);
void setobjsize(s16 o);
void sendtrig(s16 n, s16 msg, s16 sender);

// Sends a message to object o through the handler of its present kind. Kinds outside 0-68 and
// indexes outside the table get no call and answer 0.
s16 sendmsg(s16 o, s16 msg, s16 arg);
// The flags of a kind; kinds outside 0-68 have none.
u16 kindflagsof(s16 kind);

// --- movement and collision ---
s16 cando(s16 o, s16 x, s16 y, s16 mask);
s16 objdo(s16 o, s16 x, s16 y, s16 mask);
void moveobj(s16 o, s16 x, s16 y);
// True when moveobj would store (x, y) unchanged: object o fits there within the board's limits.
bool onboard(s16 o, int x, int y);
s16 justmove(s16 o, s16 x, s16 y);
s16 trymove(s16 o, s16 x, s16 y);
s16 trymovey(s16 o, s16 x, s16 y);
s16 standfloor(s16 o, s16 dx, s16 dy);
s16 crawl(s16 o, s16 dx, s16 dy);
s16 fishdo(s16 o, s16 x, s16 y);
s16 onscreen(s16 o);
void seekplayer(s16 o, s16* sx, s16* sy);
void pointvect(s16 a, s16 b, s16* vx, s16* vy, s16 speed);
s16 vectdist(s16 a, s16 b);
s16 trybreakwall(s16 o, s16 x, s16 y);

// --- update tick ---
extern s16 scrnobjs[MAX_SCRNOBJS];
extern s16 numscrnobjs;
extern s16 oldx0, oldy0;
extern char botmsg[80];
extern s16 bottime;
extern u16 statmodflg;

void updbkgnd();
void updobjs(s16 mode);
void updbotmsg();
void touchbkgnd(s16 o);

// --- behaviours ---
// The tile behaviour: message 0 draw, 1 touch, 2 animation step (non-zero: the cell changed).
s16 msg_block(s16 x, s16 y, s16 msg);
// A burst of `count` debris objects at (x, y); a flash standing on object o.
void explode1(s16 x, s16 y, s16 count);
s16 explode2(s16 o);

s16 msg_player(s16 o, s16 msg, s16 arg);
s16 msg_apple(s16 o, s16 msg, s16 arg);
s16 msg_knife(s16 o, s16 msg, s16 arg);
s16 msg_null(s16 o, s16 msg, s16 arg);
s16 msg_bigant(s16 o, s16 msg, s16 arg);
s16 msg_fly(s16 o, s16 msg, s16 arg);
s16 msg_macrotrig(s16 o, s16 msg, s16 arg);
s16 msg_demon(s16 o, s16 msg, s16 arg);
s16 msg_frog(s16 o, s16 msg, s16 arg);
s16 msg_inchworm(s16 o, s16 msg, s16 arg);
s16 msg_zapper(s16 o, s16 msg, s16 arg);
s16 msg_bobslug(s16 o, s16 msg, s16 arg);
s16 msg_checkpt(s16 o, s16 msg, s16 arg);
s16 msg_gorp(s16 o, s16 msg, s16 arg);
s16 msg_key(s16 o, s16 msg, s16 arg);
s16 msg_pad(s16 o, s16 msg, s16 arg);
s16 msg_wiseman(s16 o, s16 msg, s16 arg);
s16 msg_fatso(s16 o, s16 msg, s16 arg);
s16 msg_fireball(s16 o, s16 msg, s16 arg);
s16 msg_cloud(s16 o, s16 msg, s16 arg);
s16 msg_text6(s16 o, s16 msg, s16 arg);
s16 msg_text8(s16 o, s16 msg, s16 arg);
s16 msg_tiny(s16 o, s16 msg, s16 arg);
s16 msg_door(s16 o, s16 msg, s16 arg);
s16 msg_falldoor(s16 o, s16 msg, s16 arg);
s16 msg_bridger(s16 o, s16 msg, s16 arg);
s16 msg_score(s16 o, s16 msg, s16 arg);
s16 msg_token(s16 o, s16 msg, s16 arg);
s16 msg_ant(s16 o, s16 msg, s16 arg);
s16 msg_phoenix(s16 o, s16 msg, s16 arg);
s16 msg_fire(s16 o, s16 msg, s16 arg);
s16 msg_switch(s16 o, s16 msg, s16 arg);
s16 msg_gem(s16 o, s16 msg, s16 arg);
s16 msg_txtmsg(s16 o, s16 msg, s16 arg);
s16 msg_boulder(s16 o, s16 msg, s16 arg);
s16 msg_expl1(s16 o, s16 msg, s16 arg);
s16 msg_expl2(s16 o, s16 msg, s16 arg);
s16 msg_stalag(s16 o, s16 msg, s16 arg);
s16 msg_snake(s16 o, s16 msg, s16 arg);
s16 msg_searock(s16 o, s16 msg, s16 arg);
s16 msg_boll(s16 o, s16 msg, s16 arg);
s16 msg_luma(s16 o, s16 msg, s16 arg);
s16 msg_bat(s16 o, s16 msg, s16 arg);
s16 msg_knight(s16 o, s16 msg, s16 arg);
s16 msg_beenest(s16 o, s16 msg, s16 arg);
s16 msg_beeswarm(s16 o, s16 msg, s16 arg);
s16 msg_crab(s16 o, s16 msg, s16 arg);
s16 msg_croc(s16 o, s16 msg, s16 arg);
s16 msg_kova(s16 o, s16 msg, s16 arg);
s16 msg_spinblad(s16 o, s16 msg, s16 arg);
s16 msg_skull(s16 o, s16 msg, s16 arg);
s16 msg_button(s16 o, s16 msg, s16 arg);
s16 msg_pac(s16 o, s16 msg, s16 arg);
s16 msg_rysafish(s16 o, s16 msg, s16 arg);
s16 msg_rysaspider(s16 o, s16 msg, s16 arg);
s16 msg_rysabird(s16 o, s16 msg, s16 arg);
s16 msg_rysafrog(s16 o, s16 msg, s16 arg);
s16 msg_bubble(s16 o, s16 msg, s16 arg);
s16 msg_jellyfish(s16 o, s16 msg, s16 arg);
s16 msg_badfish(s16 o, s16 msg, s16 arg);
s16 msg_elev(s16 o, s16 msg, s16 arg);
s16 msg_firebullet(s16 o, s16 msg, s16 arg);
s16 msg_fishbullet(s16 o, s16 msg, s16 arg);
s16 msg_eyes(s16 o, s16 msg, s16 arg);
s16 msg_vineclimb(s16 o, s16 msg, s16 arg);
s16 msg_flag(s16 o, s16 msg, s16 arg);
s16 msg_mapdemo(s16 o, s16 msg, s16 arg);
s16 msg_roman(s16 o, s16 msg, s16 arg);

}  // namespace rysa

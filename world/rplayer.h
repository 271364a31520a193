// The player record: level, health, inventory, score, the hurt flag; damage, death and
// re-entry at a checkpoint.
#pragma once
#include "game/defs.h"

namespace rysa {

constexpr s16 MAX_INV = 15;       // inventory entries at most
constexpr s16 NUM_ITEMS = 11;     // item numbers 0 to 10
constexpr s16 MAP_LEVEL = 127;    // the level number of the map board
constexpr s16 START_HEALTH = 6;
constexpr s16 PL_SPARE_BYTES = 22;

// Stored in board files as 70 bytes (shell/boardfile.h reads and writes it field by field).
struct pltype {
  s16 level;
  s16 health;
  s16 numinv;
  s16 inv[MAX_INV];  // entries at numinv and beyond are stale
  s16 unused;        // the word at offset 36: stored and loaded, never read
  s32 score;
  s16 hurt;  // set by p_ouch, cleared by the next refresh
  s32 entryscore;
  u8 spare[PL_SPARE_BYTES];
};

extern pltype pl;

// Inventory item numbers.
enum : s16 {
  INV_HUMAN,   // back to human form
  INV_KEY,
  INV_KNIFE,   // at most 3 are carried
  INV_GEM,
  INV_FROG,    // frog token
  INV_BIRD,    // bird token
  INV_COINS,   // bag of coins
  INV_FISH,    // fish token
  INV_BLADE,
  INV_JUMP,    // extra jumping power
  INV_SHIELD,  // takes one point off every hit
};

extern const s16 inv_shape[NUM_ITEMS];          // shape index in table 14
extern const s16 inv_xfm[NUM_ITEMS];            // 1: transforms the player, never kept
extern const char* const inv_getmsg[NUM_ITEMS];  // pick-up texts
extern s16 inv_first[NUM_ITEMS];                // times the pick-up text still shows; -1 always
inline constexpr s16 inv_firstinit[NUM_ITEMS] = {1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1};

// Pending level directive of the play loop (a song, a macro, a board to enter).
constexpr int NEWLEVEL_BYTES = 32;
extern char newlevel[NEWLEVEL_BYTES];

// The number of live inventory entries: numinv kept to 0..15, whatever a file stored.
s16 invheld();
void addinv(s16 item);
s16 takeinv(s16 item);  // 1 when an entry was removed
s16 invcount(s16 item);
void initinv();
// The record as initobjs leaves it: level 1, no items, health 6, spare zeroed.
void resetplayer();

void addscore(s16 points, s16 x, s16 y);
void playerkill(s16 o);
// The own form while rising at a checkpoint or dying; the other forms ignore their state.
bool playersafe();
void p_ouch(s16 amount, s16 type);
// A creature's touch of the player: one point of damage unless its cool-down runs.
void hitplayer(s16 o);

s16 findcheckpt(s16 n);
void dolevelsong();
void p_reenter(s16 reload);

// The player's behaviour (rplayer_state): the idle remark and animation chosen last, and the
// frame the draw message would show now (-1: none).
extern s16 fidgetnum;
extern const s16 fidgetseq[4][4];
s16 playerframe();

// Her forms (rplayer_forms): the view request that follows object 0, with the look request
// in pixels (-2, 0 or 2); and the change of object 0 into the form of a transformation item
// (refused, with nothing changed, when the form fits neither with the feet nor with the top
// where she stands).
void calc_scroll(s16 look);
void playerxfm(s16 item);
// The frame the draw message of object 0's form (fish, frog, bird, map walker) shows now; -1
// for any other kind.
s16 formframe();

// Her weapons (rplayer_weapons): 1 until the knife's first-time hint has been shown.
extern s16 first_knife;

}  // namespace rysa

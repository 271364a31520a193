// Helpers shared by the creature handlers: random draws, frame indexes, drawing, touchers.
#pragma once
#include "world/rman.h"

namespace rysa {

// One draw of the shared generator taken modulo n: 0 to n - 1.
s16 rndn(s16 n);

// v wrapped into 0 .. n - 1. Counters and states come from board files and may hold any
// value; every one that picks an entry of a frame or offset table goes through this or
// clampidx first.
constexpr s16 wrapidx(int v, int n) {
  const int r = v % n;
  return s16(r < 0 ? r + n : r);
}
constexpr s16 clampidx(int v, int lo, int hi) { return s16(v < lo ? lo : (v > hi ? hi : v)); }

constexpr int sgn(int v) { return (v > 0) - (v < 0); }

// Draws shape code `code` into the play viewport at (x, y).
void drawcode(s16 code, s16 x, s16 y);
// Draws frame f of the shape table of object o's kind, at its position or at (x, y).
void drawframe(s16 o, s16 f);
void drawframe_at(s16 o, s16 f, s16 x, s16 y);

// When set, drawcode hands each shape to this function instead of drawing it (tests watch
// what a draw message shows).
extern void (*drawspy)(s16 code, s16 x, s16 y);

// Object t is one of the player's missiles (knife, blade, fire bullet, fish bullet).
bool ismissile(s16 t);

// The knight statue's hint to a player who throws at it: 1 until it has been shown.
extern s16 first_hitknight;

}  // namespace rysa

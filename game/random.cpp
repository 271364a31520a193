/*
 * Produces a number sequence that repeats whenever rnd_state is set to the same value.
 */
#include "game/random.h"

namespace rysa {

u32 rnd_state = 1;

s16 rnd() {
  rnd_state = rnd_state * 22695477u + 1u;
  return s16((rnd_state >> 16) & 0x7FFF);
}

void rnd_set(u32 state) { rnd_state = state; }

}  // namespace rysa

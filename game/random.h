// The game's one random generator: 32-bit state, state = state * 22695477 + 1.
#pragma once
#include "game/defs.h"

namespace rysa {

// 1 at program start; 12345 whenever a macro starts or stops.
extern u32 rnd_state;

constexpr u32 kRandomMacroState = 12345;

// The next number, 0 to 32767: bits 16 to 30 of the new state.
s16 rnd();
void rnd_set(u32 state);

}  // namespace rysa

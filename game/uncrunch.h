// Crunched text screens.
#pragma once
#include "game/defs.h"

namespace rysa {

// Decodes `length` stream bytes into text cells at seg:off. `limit` is the size of the target
// in bytes from seg:off; no cell is written past it.
void uncrunch(const u8* source, u16 seg, u16 off, u16 length, u32 limit = 4000);

}  // namespace rysa

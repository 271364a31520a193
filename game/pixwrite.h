// Debug screen capture.
#pragma once
#include "game/defs.h"

namespace rysa {

void pixwrite(s16 n);

}  // namespace rysa

// Sample aliases: sounds that share another's digitised sample.
#include "game/sound.h"

namespace rysa {

const u8 mirrortab[50] = {
    0, 0,  0,  0,  0, 0,  0,  23, 0,  28,  // 0-9
    0, 0,  0,  24, 28, 0, 0,  0,  0,  0,   // 10-19
    48, 0, 0,  0,  0, 0,  5,  48, 0,  23,  // 20-29
    24, 18, 16, 0, 3, 0,  12, 0,  8,  0,   // 30-39
    41, 0, 32, 8,  24, 10, 0, 35, 0,  48,  // 40-49
};

}  // namespace rysa

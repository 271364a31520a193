// What the program that uses the game library provides to it: its name and its error exit.
#pragma once
#include "game/defs.h"

namespace rysa {

// The program's name, as the switch help shows it.
extern const char pgmname[];

// The fatal error exit: restores the machine, reports the code and ends the program with
// status 1.
[[noreturn]] void rexit(s16 code);

}  // namespace rysa

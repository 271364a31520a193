// Controller state and joystick.
#pragma once
#include "game/defs.h"

namespace rysa {

// Resets the controller state and installs the keyboard handler.
void gc_init();
// Removes the keyboard handler.
void gc_exit();

}  // namespace rysa

// Host keyboard scan codes as keys of the emulated keyboard.
#pragma once
#include <SDL.h>

#include <optional>

#include "pc/keys.h"

namespace host {

std::optional<pc::Key> key_from_scancode(SDL_Scancode sc);

}  // namespace host

#include "pc/keyboard.h"

#include "pc/machine.h"

namespace pc {

Keyboard::Keyboard(Machine&) {}

}  // namespace pc

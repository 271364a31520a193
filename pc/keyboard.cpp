#include "pc/keyboard.h"

#include "pc/machine.h"

namespace pc {

Keyboard::Keyboard(Machine&) {}

void Keyboard::host_key(Key, bool) {}

}  // namespace pc

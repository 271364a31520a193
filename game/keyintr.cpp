// The interrupt 9 routine: keeps keydown from the make and break codes, then passes the
// interrupt on to the previous handler, which buffers the key and ends the interrupt.
#include "game/keyboard.h"
#include "pc/api.h"

namespace rysa {

namespace {

constexpr u16 kKeyboardData = 0x60;
constexpr u8 kExtendedPrefix = 0xE0;
constexpr u8 kBreakBit = 0x80;

}  // namespace

void handler() {
  pc::disable();
  u8 code = pc::inportb(kKeyboardData);
  // Ignoring the prefix makes the grey cursor keys share the keypad keys' entries.
  if (code != kExtendedPrefix) {
    if (code & kBreakBit)
      keydown[code & 0x7F] = 0;
    else
      keydown[code] = 1;
  }
  if (oldint9 != nullptr)
    oldint9();
  else
    pc::outportb(0x20, 0x20);  // nobody to pass on to: end the interrupt ourselves
}

}  // namespace rysa

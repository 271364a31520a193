// The build's keyboard interrupt routine: keydown as the library's handler keeps it, and the
// key passed on to the previous handler only when installhandler was told so (bioscall).
#include "game/keyboard.h"
#include "pc/api.h"
#include "sound_sb/s.h"

namespace rysa::sb {

namespace {

constexpr u16 kKeyboardData = 0x60;
constexpr u8 kExtendedPrefix = 0xE0;
constexpr u8 kBreakBit = 0x80;

}  // namespace

void handler() {
  pc::disable();
  const u8 code = pc::inportb(kKeyboardData);
  // Ignoring the prefix makes the grey cursor keys share the keypad keys' entries.
  if (code != kExtendedPrefix) {
    if (code & kBreakBit)
      keydown[code & 0x7F] = 0;
    else
      keydown[code] = 1;
  }
  if (bioscall == 1 && oldint9 != nullptr) {
    oldint9();  // the previous handler buffers the key and ends the interrupt
    return;
  }
  pc::outportb(0x20, 0x20);
}

}  // namespace rysa::sb

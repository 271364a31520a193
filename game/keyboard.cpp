// BIOS key codes (interrupt 16h) and installing the key-state handler on interrupt 9.
#include "game/keyboard.h"

#include <algorithm>

#include "game/build.h"
#include "pc/api.h"

namespace rysa {

u8 keydown[512];
u8 k_shift, k_alt;
pc::Isr oldint9;
u8 bioscall;

namespace {

constexpr u8 kKeyboardService = 0x16;
constexpr u8 kKeyboardIrqVector = 0x09;

// Shift flags of function 02h.
constexpr u8 kRightShiftDown = 0x01;
constexpr u8 kLeftShiftDown = 0x02;
constexpr u8 kAltDown = 0x08;

// The character byte when there is one, else the scan code with bit 7 set; never 0.
u16 key_code(u16 ax) {
  u8 character = u8(ax);
  if (character != 0) return character;
  return u16((ax >> 8) | 0x80);
}

pc::Regs keyboard_service(u8 function) {
  pc::Regs r;
  r.set_ah(function);
  pc::int86(kKeyboardService, r);
  return r;
}

}  // namespace

u16 k_pressed() {
  pc::Regs r = keyboard_service(0x01);
  if (r.zero) return 0;
  return key_code(r.ax);
}

u16 k_read() { return key_code(keyboard_service(0x00).ax); }

void k_status() {
  u8 flags = keyboard_service(0x02).al();
  k_shift = (flags & (kRightShiftDown | kLeftShiftDown)) ? 1 : 0;
  k_alt = (flags & kAltDown) ? 1 : 0;
}

void installhandler(u8 bioscall_flag) {
  std::fill(std::begin(keydown), std::end(keydown), u8(0));
  pc::Isr current = pc::getvect(kKeyboardIrqVector);
  // A second install must not save our own routine as the one to pass keys on to.
  if (current != build.keyhandler) oldint9 = current;
  bioscall = bioscall_flag;
  pc::setvect(kKeyboardIrqVector, build.keyhandler);
}

void removehandler() {
  if (oldint9 != nullptr) pc::setvect(kKeyboardIrqVector, oldint9);
}

}  // namespace rysa

/*
 * Shows a small test screen on the emulated PC, using video memory, BIOS calls, the tick count and
 * the speaker directly. After drawing the fixed text it loops without pausing: it redraws the tick
 * count when it changes, ends a tone that is due, and shows and sounds each key until Esc.
 */
#include "host/pcdemo.h"

#include <string>
#include <string_view>

#include "pc/api.h"

namespace {

using pc::u16;
using pc::u32;
using pc::u8;

constexpr u16 kTextSegment = 0xB800;
constexpr int kColumns = 80;
constexpr int kRows = 25;

constexpr u8 kScreenColour = 0x17;  // grey on blue
constexpr u8 kFrameColour = 0x1E;   // yellow on blue
constexpr u8 kTitleColour = 0x1F;   // white on blue
constexpr u8 kValueColour = 0x1B;   // cyan on blue

constexpr u8 kEscapeScan = 0x01;

void put(int col, int row, u8 ch, u8 colour) {
  // A cell takes two bytes, character then colour: column 31 of row 11 is cell 911, at offset
  // 1822.
  u16 off = u16((row * kColumns + col) * 2);
  pc::pokeb(kTextSegment, off, ch);
  pc::pokeb(kTextSegment, u16(off + 1), colour);
}

void print(int col, int row, std::string_view text, u8 colour) {
  for (char c : text) put(col++, row, u8(c), colour);
}

void clear_screen(u8 colour) {
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kColumns; ++col) put(col, row, ' ', colour);
}

// A double-line frame in the code page's box characters.
void frame(int left, int top, int right, int bottom, u8 colour) {
  for (int col = left + 1; col < right; ++col) {
    put(col, top, 0xCD, colour);
    put(col, bottom, 0xCD, colour);
  }
  for (int row = top + 1; row < bottom; ++row) {
    put(left, row, 0xBA, colour);
    put(right, row, 0xBA, colour);
  }
  put(left, top, 0xC9, colour);
  put(right, top, 0xBB, colour);
  put(left, bottom, 0xC8, colour);
  put(right, bottom, 0xBC, colour);
}

std::string hex_byte(u8 v) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[v >> 4], kDigits[v & 15], 'h'};
}

// The count is 32 bits wide, with its low word at 6Ch and its high word at 6Eh.
u32 bios_ticks() { return u32(pc::peek(0x40, 0x6C)) | u32(pc::peek(0x40, 0x6E)) << 16; }

// BIOS interrupt 16h: the next key as scan code (high) and character (low), if one waits.
bool read_key(u16& key) {
  pc::Regs r;
  r.ax = 0x0100;
  r.zero = true;  // no keyboard BIOS: no key
  pc::int86(0x16, r);
  if (r.zero) return false;
  // Function 1 only looks at the key and leaves it in the buffer; function 0 takes it out, or the
  // same key would be found again.
  r.ax = 0x0000;
  pc::int86(0x16, r);
  key = r.ax;
  return true;
}

// A short tone on the speaker through timer channel 2, higher for higher scan codes.
void speaker_on(u8 scan) {
  // Scan code 30 gives 220 + 600 = 820 Hz. The lowest pitch, 220 Hz, has the largest divisor, and
  // that still fits 16 bits.
  u16 divisor = u16(pc::kPitHz / (220 + 20u * scan));
  // Sets channel 2 to a square wave and to expect the low divisor byte first, so it must precede
  // both writes.
  pc::outportb(0x43, 0xB6);
  pc::outportb(0x42, u8(divisor));
  pc::outportb(0x42, u8(divisor >> 8));
  // The two low bits open the timer gate and connect the speaker; the others are kept as read.
  pc::outportb(0x61, u8(pc::inportb(0x61) | 0x03));
}

void speaker_off() { pc::outportb(0x61, u8(pc::inportb(0x61) & ~0x03)); }

void hide_cursor() {
  pc::Regs r;
  r.ax = 0x0100;
  r.cx = 0x2000;
  pc::int86(0x10, r);
}

}  // namespace

int pcdemo_main(int, char**) {
  hide_cursor();
  clear_screen(kScreenColour);
  frame(18, 2, 61, 6, kFrameColour);
  print(27, 4, "E M U L A T E D   P C", kTitleColour);
  print(10, 9, "Emulated PC ready.", kTitleColour);
  print(10, 11, "BIOS tick count:", kScreenColour);
  print(10, 13, "Last key (int 16h):", kScreenColour);
  print(31, 13, "none", kValueColour);
  print(10, 16, "Press keys to see their codes; Esc ends the program.", kScreenColour);

  // Unlike any likely first reading, so the count is drawn on the first pass.
  u32 shown = ~u32(0);
  u32 tone_end = 0;
  bool tone = false;
  while (true) {
    u32 ticks = bios_ticks();
    if (ticks != shown) {
      shown = ticks;
      print(31, 11, std::to_string(ticks) + "      ", kValueColour);
    }
    if (tone && ticks >= tone_end) {
      speaker_off();
      tone = false;
    }
    u16 key = 0;
    if (read_key(key)) {
      u8 scan = u8(key >> 8), ch = u8(key);
      std::string text = "scan " + hex_byte(scan) + "  char " + hex_byte(ch);
      if (ch >= 0x20 && ch < 0x7F) text += std::string("  '") + char(ch) + "'";
      // The trailing spaces wipe what a longer earlier text left, such as the quoted character.
      print(31, 13, text + "          ", kValueColour);
      if (scan == kEscapeScan) {
        // A tone may still be sounding, and it would go on after the return.
        speaker_off();
        return 0;
      }
      speaker_on(scan);
      tone = true;
      // A key at tick 100 sounds until tick 102; another key before then changes the pitch and
      // restarts the wait.
      tone_end = ticks + 2;
    }
  }
}

/*
 * Draws text by writing character and attribute bytes straight into video memory, and uses BIOS
 * interrupts for the mode, cursor and keys, and ports for the speaker. One static state holds the
 * window, the attribute and a half-read key; calls that need it fetch it through enter(), which
 * starts it afresh for a new machine and then yields. The cursor is not kept there: it is asked of
 * the BIOS when needed and set back after output. Window edges are stored 0-based and inclusive,
 * and public calls convert them from and to 1-based numbers.
 */
#include "pc/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "pc/api.h"
#include "pc/bda.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr u16 kColorSegment = 0xB800;
constexpr u16 kMonoSegment = 0xB000;
constexpr u8 kNormalAttribute = 0x07;
constexpr unsigned kLowestHz = 19;  // kPitHz / 19 still fits the 16-bit count
constexpr u32 kRandomStart = 1;

// A screen position, 0-based.
struct Pos {
  int col;
  int row;
};

struct State {
  std::uint64_t owner = 0;  // serial of the machine this state belongs to
  int mode = kColor80;
  int previous_mode = kColor80;
  int columns = 80;
  int rows = 25;
  u16 segment = kColorSegment;
  // The window, 0-based screen columns and rows, inclusive.
  int left = 0, top = 0, right = 79, bottom = 24;
  u8 attribute = kNormalAttribute;
  // -1 means none is waiting; 0 would count as a waiting byte, since the readers test for >= 0.
  int pending_scan = -1;  // second byte of an extended key, not yet read
  u32 random = kRandomStart;
};

State g_con;

void read_screen(State& s) {
  Regs r;
  r.ax = 0x0F00;
  int86(0x10, r);
  // Bit 7 can carry the BIOS's "screen not cleared" flag, so it is masked off before the mode is
  // compared with kMono.
  s.mode = r.al() & 0x7F;
  s.columns = r.ah() ? r.ah() : 80;
  // The BIOS data area holds the rows less one: 24 gives 25. A result outside 25 to 50, such as 1
  // from a byte left at 0, falls back to 25.
  int rows = machine().read8(bda::kRows) + 1;
  s.rows = rows >= 25 && rows <= 50 ? rows : 25;
  s.segment = s.mode == kMono ? kMonoSegment : kColorSegment;
  s.left = 0;
  s.top = 0;
  s.right = s.columns - 1;
  s.bottom = s.rows - 1;
}

void start(Machine& m) {
  g_con = State{};
  g_con.owner = m.serial();
  read_screen(g_con);
  g_con.previous_mode = g_con.mode;
}

// The console of the current machine, after a yield.
State& enter() {
  Machine& m = machine();
  if (g_con.owner != m.serial()) start(m);
  m.yield();
  return g_con;
}

Pos bios_cursor() {
  Regs r;
  r.ax = 0x0300;
  int86(0x10, r);
  return {r.dl(), r.dh()};
}

void set_bios_cursor(Pos p) {
  Regs r;
  r.ax = 0x0200;
  r.set_dh(u8(p.row));
  r.set_dl(u8(p.col));
  int86(0x10, r);
}

u32 cell_address(const State& s, int col, int row) {
  // Two bytes a cell, row after row: in 80 columns, column 5 of row 2 is at offset (2 * 80 + 5) *
  // 2 = 330, with its attribute at 331.
  return Machine::linear(s.segment, u16((row * s.columns + col) * 2));
}

void put_cell(const State& s, int col, int row, u8 ch, u8 attribute) {
  u32 a = cell_address(s, col, row);
  machine().write8(a, ch);
  machine().write8(a + 1, attribute);
}

void blank(const State& s, int row, int from_col, int to_col) {
  for (int col = from_col; col <= to_col; ++col) put_cell(s, col, row, ' ', s.attribute);
}

// Copies the window's part of one row to another.
void copy_row(const State& s, int from_row, int to_row) {
  Machine& m = machine();
  for (int col = s.left; col <= s.right; ++col) {
    u32 from = cell_address(s, col, from_row);
    u32 to = cell_address(s, col, to_row);
    m.write8(to, m.read8(from));
    m.write8(to + 1, m.read8(from + 1));
  }
}

void scroll_up(const State& s, int from_row) {
  // Goes from the top down so that each row is read before it is overwritten; scroll_down goes
  // from the bottom up for the same reason. When from_row is the bottom row nothing is copied and
  // the row is only blanked.
  for (int row = from_row; row < s.bottom; ++row) copy_row(s, row + 1, row);
  blank(s, s.bottom, s.left, s.right);
}

void scroll_down(const State& s, int from_row) {
  for (int row = s.bottom; row > from_row; --row) copy_row(s, row - 1, row);
  blank(s, from_row, s.left, s.right);
}

Pos clamp_to_window(const State& s, Pos p) {
  return {std::clamp(p.col, s.left, s.right), std::clamp(p.row, s.top, s.bottom)};
}

void bell() {
  con_sound(kBellHz);
  con_delay(kBellMs);
  con_nosound();
}

}  // namespace

void con_restart() { start(machine()); }

void con_window(int left, int top, int right, int bottom) {
  State& s = enter();
  if (left < 1 || top < 1 || right < left || bottom < top || right > s.columns ||
      bottom > s.rows)
    return;
  s.left = left - 1;
  s.top = top - 1;
  s.right = right - 1;
  s.bottom = bottom - 1;
  set_bios_cursor({s.left, s.top});
}

void con_gotoxy(int x, int y) {
  State& s = enter();
  int col = s.left + x - 1;
  int row = s.top + y - 1;
  if (x < 1 || y < 1 || col > s.right || row > s.bottom) return;
  set_bios_cursor({col, row});
}

int con_wherex() {
  State& s = enter();
  // Not clamped: a cursor that was put left of the window gives 0 or less.
  return bios_cursor().col - s.left + 1;
}

int con_wherey() {
  State& s = enter();
  return bios_cursor().row - s.top + 1;
}

void con_textcolor(int color) {
  State& s = enter();
  // Keeps the background (bits 4-6) and replaces the colour and the blink bit: 17h with colour 8Eh
  // becomes 9Eh.
  s.attribute = u8((s.attribute & 0x70) | (color & 0x8F));
}

void con_textbackground(int color) {
  State& s = enter();
  // Keeps the colour and the blink bit. The mask drops bit 3 of the background, so 9 gives the
  // same as 1 and cannot switch blinking on.
  s.attribute = u8((s.attribute & 0x8F) | ((color << 4) & 0x70));
}

void con_textattr(u8 attribute) { enter().attribute = attribute; }

ConsoleInfo con_info() {
  State& s = enter();
  Pos p = bios_cursor();
  ConsoleInfo info;
  info.left = s.left + 1;
  info.top = s.top + 1;
  info.right = s.right + 1;
  info.bottom = s.bottom + 1;
  info.x = p.col - s.left + 1;
  info.y = p.row - s.top + 1;
  info.attribute = s.attribute;
  info.mode = s.mode;
  info.columns = s.columns;
  info.rows = s.rows;
  info.segment = s.segment;
  return info;
}

void con_clrscr() {
  State& s = enter();
  for (int row = s.top; row <= s.bottom; ++row) blank(s, row, s.left, s.right);
  set_bios_cursor({s.left, s.top});
}

void con_clreol() {
  State& s = enter();
  Pos p = bios_cursor();
  if (p.row < s.top || p.row > s.bottom) return;
  // A cursor left of the window blanks the whole row of it; one right of the window blanks
  // nothing.
  blank(s, p.row, std::max(p.col, s.left), s.right);
}

void con_puts(std::string_view text) {
  State& s = enter();
  Pos p = clamp_to_window(s, bios_cursor());
  for (char c : text) {
    switch (c) {
      case '\r':
        p.col = s.left;
        break;
      case '\n':
        ++p.row;
        break;
      case '\b':
        if (p.col > s.left) --p.col;
        break;
      case '\a':
        bell();
        break;
      default:
        put_cell(s, p.col, p.row, u8(c), s.attribute);
        // Wraps as soon as the last column is filled, so a character in the window's bottom right
        // cell scrolls it at once.
        if (++p.col > s.right) {
          p.col = s.left;
          ++p.row;
        }
        break;
    }
    // One character moves down by at most one row, so a single scroll always brings the position
    // back inside.
    if (p.row > s.bottom) {
      scroll_up(s, s.top);
      p.row = s.bottom;
    }
  }
  // The BIOS cursor moves once, after the whole text; during a bell it still stands where the call
  // found it.
  set_bios_cursor(p);
}

void con_putch(char c) { con_puts(std::string_view(&c, 1)); }

void con_printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length the full text would have had, so a 600-character result is cut to
  // the 511 that were stored.
  con_puts(std::string_view(text, std::min<size_t>(size_t(n), sizeof text - 1)));
}

void con_insline() {
  State& s = enter();
  int row = bios_cursor().row;
  if (row >= s.top && row <= s.bottom) scroll_down(s, row);
}

void con_delline() {
  State& s = enter();
  int row = bios_cursor().row;
  if (row >= s.top && row <= s.bottom) scroll_up(s, row);
}

void con_textmode(int mode) {
  State& s = enter();
  if (mode == kLastMode) mode = s.previous_mode;
  if (mode != kBw40 && mode != kColor40 && mode != kBw80 && mode != kColor80 && mode != kMono)
    return;
  // Saved before read_screen overwrites s.mode. Repeated kLastMode calls therefore swap two modes:
  // after 3 then 7, it gives 3, then 7 again.
  int before = s.mode;
  Regs r;
  r.ax = u16(mode);
  int86(0x10, r);
  read_screen(s);
  s.previous_mode = before;
  s.attribute = kNormalAttribute;
}

int con_screen_mode() {
  enter();
  Regs r;
  r.ax = 0x0F00;
  int86(0x10, r);
  return r.al() & 0x7F;
}

void con_cursor_shape(u16 shape) {
  enter();
  Regs r;
  r.ax = 0x0100;
  r.cx = shape;
  int86(0x10, r);
}

void con_hide_cursor() { con_cursor_shape(kCursorHidden); }

void con_show_cursor() {
  State& s = enter();
  con_cursor_shape(s.mode == kMono ? kCursorMono : kCursorColor);
}

void con_delay(unsigned ms) {
  Machine& m = machine();
  m.deliver_interrupts();
  m.idle(ticks_from_ms(ms));
}

void con_sound(unsigned hz) {
  // Too low a frequency leaves the ports alone, so a tone already sounding goes on.
  if (hz < kLowestHz) {
    machine().yield();
    return;
  }
  // The timer divides its input clock of about 1.193 MHz by this count: 896 Hz gives 1331 (0533h),
  // sent as 33h, then 05h.
  u32 count = u32(kPitHz / hz);
  outportb(0x43, 0xB6);  // channel 2, low then high byte, square wave
  outportb(0x42, u8(count));
  outportb(0x42, u8(count >> 8));
  // Bit 0 lets channel 2 count and bit 1 passes its output to the speaker; the port's other bits
  // are kept.
  outportb(0x61, u8(inportb(0x61) | 0x03));
}

void con_nosound() { outportb(0x61, u8(inportb(0x61) & ~0x03)); }

bool con_kbhit() {
  State& s = enter();
  if (s.pending_scan >= 0) return true;
  Regs r;
  r.ax = 0x0100;
  // Set beforehand so that a key is reported only if the interrupt clears the flag.
  r.zero = true;
  int86(0x16, r);
  return !r.zero;
}

int con_getch() {
  State& s = enter();
  if (s.pending_scan >= 0) {
    int scan = s.pending_scan;
    s.pending_scan = -1;
    return scan;
  }
  Regs r;
  r.ax = 0x0000;
  int86(0x16, r);
  // F1 comes as character 0 with scan code 3Bh: this call returns 0 and the next one 3Bh, without
  // asking the BIOS.
  if (r.al() == 0) s.pending_scan = r.ah();
  return r.al();
}

int con_random(int n) {
  State& s = enter();
  // Advances even when n is 0 or less, so such a call still shifts the sequence.
  s.random = s.random * 1103515245u + 12345u;
  if (n <= 0) return 0;
  // Scales the 32-bit value as a fraction of 2^32, which uses its high bits and stays below n: the
  // first call on a new machine with n = 100 gives 25.
  return int((std::uint64_t(s.random) * u32(n)) >> 32);
}

}  // namespace pc

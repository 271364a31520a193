// Text console: the screen, keyboard and speaker calls a DOS console library offers programs.
//
// Output goes straight into text video memory (B800h, or B000h in mode 7) with the current
// attribute, inside a window given in 1-based screen columns and rows (the whole screen at
// start). Cursor positions are 1-based and relative to the window; the hardware cursor is the
// BIOS cursor of page 0, moved after every output call. The library starts afresh, from the
// BIOS mode and cursor, for every new machine: window = whole screen, attribute 07h.
//
// Every call is a yield point.
#pragma once
#include <string_view>

#include "pc/types.h"

namespace pc {

// Text modes for con_textmode (BIOS mode numbers).
inline constexpr int kBw40 = 0;
inline constexpr int kColor40 = 1;
inline constexpr int kBw80 = 2;
inline constexpr int kColor80 = 3;
inline constexpr int kMono = 7;
inline constexpr int kLastMode = -1;

// Colours 0-15 for text and background; kBlink added to a text colour makes it blink.
inline constexpr int kBlink = 128;

// Cursor shapes for con_cursor_shape: start scan line high, end low; bit 5 of the start hides it.
inline constexpr u16 kCursorHidden = 0x2000;
inline constexpr u16 kCursorColor = 0x0607;
inline constexpr u16 kCursorMono = 0x0B0C;

// Bell (character 7): a short tone on the speaker.
inline constexpr unsigned kBellHz = 896;
inline constexpr unsigned kBellMs = 100;

struct ConsoleInfo {
  int left, top, right, bottom;  // the window, in 1-based screen columns and rows
  int x, y;                      // the cursor, relative to the window
  u8 attribute;
  int mode;  // the text mode the console writes for
  int columns, rows;
  u16 segment;  // of text video memory
};

// --- window, cursor and colours ---

// Sets the window; the cursor goes to its (1, 1). A window that does not fit the screen, or
// whose right is left of its left or bottom above its top, is ignored.
void con_window(int left, int top, int right, int bottom);
// Moves the cursor to column x, row y of the window; positions outside the window are ignored.
void con_gotoxy(int x, int y);
int con_wherex();
int con_wherey();
// Text colour 0-15 (plus kBlink); background 0-7. The attribute is background << 4 | colour.
void con_textcolor(int color);
void con_textbackground(int color);
void con_textattr(u8 attribute);
ConsoleInfo con_info();
// Starts the library afresh from the BIOS mode and cursor, as it is for a program that has just
// started: each program has a library of its own.
void con_restart();

// --- output ---

// Fills the window with blanks in the current attribute; the cursor goes to (1, 1).
void con_clrscr();
// Blanks from the cursor to the right edge of the window; the cursor stays.
void con_clreol();
// Writes characters at the cursor (brought into the window first if it lies outside).
// \r goes to column 1, \n one row down (same column), \b one column left (not past column 1,
// nothing erased), \a sounds the bell; every other byte is shown. Text wraps at the window's
// right edge; going below the bottom row scrolls the window up one row.
void con_puts(std::string_view text);
void con_putch(char c);
// con_puts of the formatted text (at most 511 characters).
[[gnu::format(printf, 1, 2)]] void con_printf(const char* format, ...);
// Inserts a blank row at the cursor's row: the window's rows from there down move one down and
// the bottom row is lost. The cursor stays.
void con_insline();
// Deletes the cursor's row: the window's rows below it move one up and the bottom row is blank.
void con_delline();

// --- screen ---

// Sets a text mode through the BIOS: kBw40, kColor40, kBw80, kColor80, kMono, or kLastMode for
// the mode before the last change (at first, the mode found at start); other values are
// ignored. The window becomes the whole screen and the attribute 07h.
void con_textmode(int mode);
// The current BIOS video mode.
int con_screen_mode();
void con_cursor_shape(u16 shape);
void con_hide_cursor();
// The normal shape of the mode: kCursorMono in mode 7, else kCursorColor.
void con_show_cursor();

// --- time, speaker, keys, random ---

// Lets ms milliseconds of virtual time pass; interrupts keep coming.
void con_delay(unsigned ms);
// A tone on the speaker through timer channel 2. Frequencies below 19 Hz cannot be counted
// by the timer and are ignored.
void con_sound(unsigned hz);
void con_nosound();
// True when a key is waiting (or the second byte of an extended key).
bool con_kbhit();
// Waits for a key and returns its character; an extended key gives 0, then its scan code on
// the next call.
int con_getch();
// 0 to n - 1 from the console's own generator, the same sequence on every new machine;
// 0 when n is 0 or less.
int con_random(int n);

}  // namespace pc

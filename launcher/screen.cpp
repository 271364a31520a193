// Text screen layer over the console and the BIOS video services.
#include "launcher/screen.h"

#include "pc/api.h"
#include "pc/console.h"

namespace rysa {

u16 videoseg = kColorSeg;
u8 monoflag = 0;
TextPtr screenptr{kColorSeg, 0};
u16 scrwidth = 80;
u8 cursoron = 1;

// monoflag comes from the mode in force at this call, so a later mode change does not move
// videoseg or screenptr.
void screen_init() {
  scrwidth = 80;
  cursoron = 1;
  monoflag = pc::con_screen_mode() == pc::kMono ? 1 : 0;
  videoseg = monoflag ? kMonoSeg : kColorSeg;
  screenptr = {videoseg, 0};
}

void setscreen(u16 columns, u8 border) {
  pc::Regs r;
  r.ax = 0x1201;  // 350 scan lines for the next text mode
  r.bx = 0x0030;
  pc::int86(0x10, r);
  if (!monoflag) pc::con_textbackground(border);
  scrwidth = columns;
  // The flag dates from screen_init, so the current mode is read again. The mono mode has only 80
  // columns, so scrwidth goes back to 80 there whatever was asked.
  if (monoflag) {
    const int mode = pc::con_screen_mode();
    if (mode >= 0 && mode <= 3) {
      pc::con_textmode(columns == 80 ? pc::kBw80 : pc::kBw40);
    } else {
      pc::con_textmode(pc::kMono);
      scrwidth = 80;
    }
  } else {
    pc::con_textmode(columns == 80 ? pc::kColor80 : pc::kColor40);
    pc::con_textbackground(border);  // the mode set reset the attribute
    pc::con_clrscr();
  }
  // A mode set brings the cursor back, so a hidden one must be hidden again.
  if (!cursoron) setcursor(pc::kCursorHidden);
  setborder(border);
}

void setcursor(u16 shape) {
  pc::Regs r;
  r.ax = 0x0100;
  r.cx = shape;
  pc::int86(0x10, r);
}

void showcursor() {
  setcursor(0x0607);
  cursoron = 1;
}

void hidecursor() {
  setcursor(pc::kCursorHidden);
  cursoron = 0;
}

void setborder(u8 colour) { pc::outportb(0x3D9, colour); }

// A cell is a character and an attribute, so buffer holds count * 2 bytes. With scrwidth 80,
// column 10 of row 2 starts at offset (2 * 80 + 10) * 2 = 340.
void copyrow(u16 column, u16 row, u16 count, u8* buffer, bool to_screen) {
  const u16 start = u16((row * scrwidth + column) * 2);
  for (u16 i = 0; i < count * 2; ++i) {
    const u16 off = u16(start + i);
    if (to_screen) {
      pc::pokeb(videoseg, off, buffer[i]);
    } else {
      buffer[i] = pc::peekb(videoseg, off);
    }
  }
}

}  // namespace rysa

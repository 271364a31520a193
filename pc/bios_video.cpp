// BIOS interrupt 10h: video services.
#include <algorithm>

#include "pc/bda.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {

namespace {

// The text services below clip to this height; widths and page sizes come from the BIOS data area
// instead.
constexpr int kRows = 25;

bool text_mode(Video& v) { return v.layout() == VideoLayout::Text; }

// Geometry of the text screen, taken afresh by each service call so that a mode change shows at
// the next call. The addresses mean nothing in graphics modes, so callers test text_mode first.
struct TextScreen {
  Machine& m;
  u32 segment_base;  // B0000h or B8000h
  int columns;
  u16 page_size;

  // The column count is held at 1 or more because write_chars divides by it.
  explicit TextScreen(Machine& mm)
      : m(mm),
        segment_base(mm.video().mode() == 7 ? 0xB0000 : 0xB8000),
        columns(std::max<int>(1, mm.read16(bda::kColumns))),
        page_size(mm.read16(bda::kPageSize)) {}

  // Address of a character byte; its attribute is the byte after it. With 80 columns and 4096-byte
  // pages, page 1, column 5, row 2 gives 4096 + 165 * 2 = 4426 (114Ah), so B914Ah in a colour
  // mode. The mask wraps larger offsets, keeping stray rows or pages inside the 32 KB above the
  // segment base.
  u32 cell(int page, int col, int row) const {
    return segment_base + ((u32(page & 7) * page_size + u32(row * columns + col) * 2) & 0x7FFF);
  }
  int rows() const { return kRows; }
};

// One word per page, row in the high byte and column in the low: 0A05h is row 10, column 5.
// Masking the page keeps the access within eight words.
u16 cursor_of(Machine& m, int page) { return m.read16(bda::kCursorPos + 2u * u32(page & 7)); }

void set_cursor(Machine& m, int page, int col, int row) {
  m.write16(bda::kCursorPos + 2u * u32(page & 7), u16(row << 8 | col));
}

// The CRTC cursor follows the cursor of the page on the screen.
void update_hardware_cursor(Machine& m) {
  Video& v = m.video();
  if (!text_mode(v)) return;
  TextScreen s(m);
  int page = m.read8(bda::kActivePage);
  u16 pos = cursor_of(m, page);
  // The CRTC counts character cells, not bytes, hence the halved page start. Page 1 at byte 4096
  // with the cursor at row 2, column 5 of 80 gives 2048 + 165 = 2213 (08A5h), sent as 08h and A5h.
  u16 addr = u16(m.read16(bda::kPageStart) / 2 + (pos >> 8) * s.columns + (pos & 0xFF));
  v.set_crtc(0x0E, u8(addr >> 8));
  v.set_crtc(0x0F, u8(addr));
}

// Functions 06h and 07h: scroll the window (top, left)-(bottom, right) of the active page by
// `lines` (0: blank it all), filling with blanks of attribute `fill`.
void scroll_window(Machine& m, bool up, int lines, u8 fill, int top, int left, int bottom, int right) {
  if (!text_mode(m.video())) return;
  TextScreen s(m);
  int page = m.read8(bda::kActivePage);
  // Callers may pass 255 for the far edges; these are cut to the screen. A window that starts
  // beyond the edge then comes out empty and nothing is drawn.
  bottom = std::min(bottom, s.rows() - 1);
  right = std::min(right, s.columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // A count larger than the window blanks it as 0 does: with `lines` equal to the height, every
  // source row falls outside.
  if (lines <= 0 || lines > height) lines = height;
  for (int i = 0; i < height; ++i) {
    // Rows are filled starting from the edge the text moves towards, so a source row is read
    // before it is overwritten. Scrolling rows 0 to 24 up by 1 copies row 1 to row 0 first, and
    // row 24, whose source would be 25, is blanked.
    int row = up ? top + i : bottom - i;
    int from = up ? row + lines : row - lines;
    bool blank = up ? from > bottom : from < top;
    for (int col = left; col <= right; ++col) {
      u32 dst = s.cell(page, col, row);
      if (blank) {
        m.write8(dst, ' ');
        m.write8(dst + 1, fill);
      } else {
        u32 src = s.cell(page, col, from);
        m.write8(dst, m.read8(src));
        m.write8(dst + 1, m.read8(src + 1));
      }
    }
  }
}

// Writes `count` copies from the page's cursor on without moving the cursor. The run carries on
// into the next row but stops after the last cell of the screen, and it does not scroll. Without
// with_attr the cells keep their colours.
void write_chars(Machine& m, int page, u8 ch, u8 attr, bool with_attr, int count) {
  if (!text_mode(m.video())) return;
  TextScreen s(m);
  u16 pos = cursor_of(m, page);
  int index = (pos >> 8) * s.columns + (pos & 0xFF);
  for (int i = 0; i < count && index < s.rows() * s.columns; ++i, ++index) {
    u32 at = s.cell(page, index % s.columns, index / s.columns);
    m.write8(at, ch);
    if (with_attr) m.write8(at + 1, attr);
  }
}

// Prints on the active page and moves its cursor. Control codes change the position alone:
// backspace stops at column 0 and erases nothing. A printed character takes the attribute already
// in its cell.
void teletype(Machine& m, u8 ch) {
  if (!text_mode(m.video())) return;
  TextScreen s(m);
  int page = m.read8(bda::kActivePage);
  u16 pos = cursor_of(m, page);
  int col = pos & 0xFF, row = pos >> 8;
  switch (ch) {
    case 0x07: break;
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0A: ++row; break;
    case 0x0D: col = 0; break;
    default:
      m.write8(s.cell(page, col, row), ch);
      // The wrap happens as soon as the last column is filled, so a character in the bottom right
      // cell scrolls the screen at once.
      if (++col >= s.columns) {
        col = 0;
        ++row;
      }
      break;
  }
  if (row >= s.rows()) {
    row = s.rows() - 1;
    // The new bottom line takes the attribute found where the cursor lands, read before the scroll
    // replaces that row.
    u8 fill = m.read8(s.cell(page, col, row) + 1);
    scroll_window(m, true, 1, fill, 0, 0, s.rows() - 1, s.columns - 1);
  }
  // Stored first, because update_hardware_cursor reads the position back from the BIOS data area.
  set_cursor(m, page, col, row);
  update_hardware_cursor(m);
}

void select_page(Machine& m, int page) {
  Video& v = m.video();
  u16 page_size = m.read16(bda::kPageSize);
  u16 start = u16(page * page_size);
  // Text page starts are given to the CRTC in cells, others in bytes: text page 2 of 4096 bytes
  // starts at 8192 and is sent as 4096 (1000h).
  u16 crtc_start = text_mode(v) ? u16(start / 2) : start;
  // These two layouts stay on their present page, with the BIOS data and the CRTC untouched.
  if (v.layout() == VideoLayout::Cga4 || v.layout() == VideoLayout::Vga256) return;
  // The active page and its start must be stored before the cursor update, which works from both.
  m.write8(bda::kActivePage, u8(page));
  m.write16(bda::kPageStart, start);
  v.set_crtc(0x0C, u8(crtc_start >> 8));
  v.set_crtc(0x0D, u8(crtc_start));
  update_hardware_cursor(m);
}

// Function 0Bh: background or border colour (BH 0), or the CGA palette (BH 1).
void set_cga_colors(Machine& m, u8 which, u8 value) {
  Video& v = m.video();
  u8 select = v.cga_select();
  if (which == 0) {
    // The colour replaces the low five bits and the palette bits above stay: value 14h over 20h
    // gives 34h, and the border register gets 4.
    select = u8((select & 0xE0) | (value & 0x1F));
    v.set_attribute_register(0x11, value & 0x0F);
  } else {
    // Bit 0 of the value becomes bit 5, the palette choice; the background colour is kept.
    select = u8((select & 0xDF) | ((value & 1) << 5));
  }
  v.set_cga_select(select);
  // The BIOS data area holds a copy of the register, so both are written together.
  m.write8(bda::kCgaPalette, select);
}

void palette_functions(Machine& m, Regs& r) {
  Video& v = m.video();
  switch (r.al()) {
    case 0x00: v.set_palette_register(r.bl(), r.bh()); break;
    case 0x01: v.set_attribute_register(0x11, r.bh()); break;
    case 0x02:  // ES:DX: 16 palette registers and the overscan colour
      // The 17th byte goes to register 11h, the overscan colour, stepping over the mode control
      // register at 10h. The offset wraps at 64 KB within ES.
      for (int i = 0; i < 17; ++i)
        v.set_attribute_register(i == 16 ? 0x11 : i, m.read8(Machine::linear(r.es, u16(r.dx + i))));
      break;
    case 0x03: {
      u8 mode_control = v.attribute_register(0x10);
      // Bit 3 of the mode control register decides what attribute bit 7 means: blinking when set,
      // a bright background when clear. The other bits are kept.
      v.set_attribute_register(0x10, r.bl() & 1 ? u8(mode_control | 0x08) : u8(mode_control & ~0x08));
      break;
    }
    case 0x07: r.set_bh(v.palette_register(r.bl())); break;
    case 0x08: r.set_bh(v.attribute_register(0x11)); break;
    case 0x09:
      for (int i = 0; i < 17; ++i)
        m.write8(Machine::linear(r.es, u16(r.dx + i)), v.attribute_register(i == 16 ? 0x11 : i));
      break;
    case 0x10:
      // DAC components are 6 bits wide, so the top two bits of each value are dropped.
      v.set_dac(r.bx, {u8(r.dh() & 63), u8(r.ch() & 63), u8(r.cl() & 63)});
      break;
    case 0x12:  // ES:DX: CX entries of red, green, blue from entry BX
      // Entries lie three bytes apart: the third, i = 2, is read at DX + 6 and goes to DAC entry
      // BX + 2. A CX of 0 loads none.
      for (int i = 0; i < r.cx; ++i) {
        u32 at = Machine::linear(r.es, u16(r.dx + 3 * i));
        v.set_dac(r.bx + i, {u8(m.read8(at) & 63), u8(m.read8(at + 1) & 63), u8(m.read8(at + 2) & 63)});
      }
      break;
    case 0x15: {
      auto c = v.dac(r.bx);
      r.set_dh(c[0]);
      r.set_ch(c[1]);
      r.set_cl(c[2]);
      break;
    }
    // The reverse of 12h, with the same layout in memory, so a saved block can be loaded back.
    case 0x17:
      for (int i = 0; i < r.cx; ++i) {
        auto c = v.dac(r.bx + i);
        u32 at = Machine::linear(r.es, u16(r.dx + 3 * i));
        for (u32 k = 0; k < 3; ++k) m.write8(at + k, c[k]);
      }
      break;
    default: break;
  }
}

// AL = 12h on return tells the caller that the function was accepted. A setting out of range
// leaves AL as it was and changes nothing.
void alternate_functions(Machine& m, Regs& r) {
  Video& v = m.video();
  switch (r.bl()) {
    case 0x10:  // configuration: colour or monochrome, 256 KB
      r.set_bh(m.config().monochrome ? 1 : 0);
      r.set_bl(3);
      break;
    case 0x30:  // scan lines of the next text mode set: 0 200, 1 350, 2 400
      if (r.al() <= 2) {
        v.set_text_scan_lines(r.al() == 0 ? 200 : r.al() == 1 ? 350 : 400);
        r.set_al(0x12);
      }
      break;
    case 0x31:  // default palette loading on mode set: 0 on, 1 off
      if (r.al() <= 1) {
        v.set_default_palette_loading(r.al() == 0);
        r.set_al(0x12);
      }
      break;
    case 0x34:  // cursor emulation: accepted, always on
      r.set_al(0x12);
      break;
    default: break;
  }
}

void int10() {
  Machine& m = machine();
  // A reference, so what the services store here is what the caller gets back. Functions not
  // listed leave the registers alone.
  Regs& r = m.regs();
  Video& v = m.video();
  switch (r.ah()) {
    case 0x00:  // set mode AL; bit 7 keeps video memory
      v.set_mode(r.al() & 0x7F, !(r.al() & 0x80));
      break;
    case 0x01: {  // cursor shape CH start, CL end
      // The shape is stored as given, for function 03h to return; the CRTC gets a version masked
      // and fitted to the character height.
      m.write16(bda::kCursorShape, u16(r.cx));
      u16 lines = cursor_scan_lines(u16(r.cx & 0x3F1F), m.read16(bda::kCharHeight));
      v.set_crtc(0x0A, u8(lines >> 8));
      v.set_crtc(0x0B, u8(lines));
      break;
    }
    case 0x02:  // set cursor position of page BH
      m.write16(bda::kCursorPos + 2u * (r.bh() & 7), u16(r.dx));
      // A hidden page's position is just remembered; select_page shows it when that page comes up.
      if ((r.bh() & 7) == m.read8(bda::kActivePage)) update_hardware_cursor(m);
      break;
    case 0x03:  // get cursor position and shape of page BH
      r.dx = m.read16(bda::kCursorPos + 2u * (r.bh() & 7));
      r.cx = m.read16(bda::kCursorShape);
      break;
    case 0x05: select_page(m, r.al() & 7); break;
    case 0x06:
    case 0x07:
      scroll_window(m, r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case 0x08: {  // character and attribute at the cursor of page BH
      if (!text_mode(v)) break;
      TextScreen s(m);
      u16 pos = cursor_of(m, r.bh());
      u32 at = s.cell(r.bh(), pos & 0xFF, pos >> 8);
      // Attribute in AH, character in AL. In graphics modes AX is left unchanged.
      r.ax = u16(m.read8(at + 1) << 8 | m.read8(at));
      break;
    }
    case 0x09: write_chars(m, r.bh(), r.al(), r.bl(), true, r.cx); break;
    case 0x0A: write_chars(m, r.bh(), r.al(), 0, false, r.cx); break;
    case 0x0B: set_cga_colors(m, r.bh(), r.bl()); break;
    case 0x0E: teletype(m, r.al()); break;
    case 0x0F:  // get mode: AL mode, AH columns, BH page
      r.set_al(m.read8(bda::kVideoMode));
      r.set_ah(u8(m.read16(bda::kColumns)));
      r.set_bh(m.read8(bda::kActivePage));
      break;
    case 0x10: palette_functions(m, r); break;
    case 0x11:
      if (r.al() == 0x30) {  // font information: character height and rows less one
        r.cx = m.read16(bda::kCharHeight);
        r.set_dl(m.read8(bda::kRows));
      }
      break;
    case 0x12: alternate_functions(m, r); break;
    case 0x1A:
      if (r.al() == 0x00) {  // display combination: VGA with analog colour (or mono) display
        // AL = 1Ah is how programs recognise that this function exists, a common test for a VGA.
        r.set_al(0x1A);
        r.set_bl(m.config().monochrome ? 0x07 : 0x08);
        r.set_bh(0x00);
      } else if (r.al() == 0x01) {
        r.set_al(0x1A);
      }
      break;
    default: break;
  }
}

}  // namespace

// Sets the vector and no BIOS data: the handlers use the column count and page size they find
// there.
void install_bios_video(Machine& m) { m.set_vector(0x10, &int10); }

}  // namespace pc

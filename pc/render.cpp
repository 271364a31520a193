// The adapter's picture: graphics modes as 320x200 pixels, text modes drawn with the font.
#include <algorithm>
#include <optional>

#include "pc/font.h"
#include "pc/video.h"

namespace pc {

namespace {

using Rgb = std::array<u8, 3>;

// There is no bounds check, so the frame must have its size before pixels are put.
void put(Frame& out, size_t pixel, const Rgb& c) {
  u8* p = &out.rgb[pixel * 3];
  p[0] = c[0];
  p[1] = c[1];
  p[2] = c[2];
}

Rgb dac_rgb(const std::array<u8, 3>& dac) {
  return {dac_to_8bit(dac[0]), dac_to_8bit(dac[1]), dac_to_8bit(dac[2])};
}

// Monochrome display: black, normal and bright.
constexpr Rgb kMonoBlack = {0x00, 0x00, 0x00};
constexpr Rgb kMonoNormal = {0xAA, 0xAA, 0xAA};
constexpr Rgb kMonoBright = {0xFF, 0xFF, 0xFF};

constexpr int kCellWidth = 9;
constexpr int kTextRows = 25;

// Graphics modes draw every pixel: the frame only needs the right size.
void fit(Frame& out, int w, int h) {
  // Clearing text_cells makes the next text picture draw in full, and drawn_by 0 withdraws the
  // mark of an earlier graphics picture until drawn() sets it again.
  if (out.width != w || out.height != h) out.resize(w, h);
  out.text_cells.clear();
  out.drawn_by = 0;
  out.drawn_top = 0;
  out.drawn_bottom = h;
}

// FNV-1a over the bytes of a value.
template <typename T>
std::uint64_t hash_of(const T& value, std::uint64_t h = 1469598103934665603ull) {
  // Hashes the raw bytes, so T must have no padding. Passing an earlier result as h chains several
  // values into one hash.
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  for (size_t i = 0; i < sizeof(T); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

// Callers should pass the same frame again: the text, planar and 256-colour paths use what it
// records about its contents to skip unchanged work.
void Video::render(Frame& out) const {
  switch (layout_) {
    case VideoLayout::Text: render_text(out); break;
    case VideoLayout::Cga4: render_cga(out); break;
    case VideoLayout::Planar16: render_planar16(out); break;
    case VideoLayout::Vga256: render_vga256(out); break;
  }
}

// The 16 colours of the attribute controller: palette register, colour select, DAC.
static std::array<Rgb, 16> attribute_colors(const std::array<u8, Video::kAttrRegs>& attr,
                                            const std::array<std::array<u8, 3>, 256>& dac,
                                            u8 dac_mask) {
  std::array<Rgb, 16> colors;
  for (size_t c = 0; c < 16; ++c) {
    // Register 12h masks the colour number, so planes switched off there do not affect the colour.
    u8 value = attr[c & attr[0x12]];
    // With bit 7 of register 10h set, register 14h supplies index bits 4 and 5 in place of the
    // palette entry. Entry 05h with 14h holding 0Eh gives 25h, and the next line adds C0h for DAC
    // entry E5h.
    int index = (attr[0x10] & 0x80) ? (value & 0x0F) | ((attr[0x14] & 0x03) << 4) : value & 0x3F;
    index |= (attr[0x14] & 0x0C) << 4;
    colors[c] = dac_rgb(dac[size_t(index & dac_mask)]);
  }
  return colors;
}

namespace {

// How a text cell with an attribute shows: its colours and, on the monochrome display, an
// underline.
struct CellLook {
  Rgb fg, bg;
  bool underline = false;
};

CellLook cell_look(u8 attr, bool mono, bool blink_enabled, const std::array<Rgb, 16>& colors) {
  // With blinking enabled, attribute bit 7 is the blink flag and leaves eight backgrounds: 9Eh has
  // background 1 then, and 9 otherwise.
  if (!mono) return {colors[attr & 0x0F], colors[(attr >> 4) & (blink_enabled ? 0x07 : 0x0F)], false};
  // 07h is normal, 0Fh bright, 01h underlined, 70h reversed and 00h black on black. Background
  // bits other than those of the reversed form show as black.
  const int fg_bits = attr & 0x07, bg_bits = (attr >> 4) & 0x07;
  const bool reverse = fg_bits == 0 && bg_bits == 7;
  return {reverse || fg_bits == 0 ? kMonoBlack : (attr & 0x08) ? kMonoBright : kMonoNormal,
          reverse ? kMonoNormal : kMonoBlack, fg_bits == 1};
}

}  // namespace

// True when the cells together show one flat colour. A character counts as a mark if its glyph has
// a lit pixel or it is underlined, unless both its colours are equal. The cursor is not
// considered, and blinking characters count in their hidden phase too.
bool Video::text_screen_blank() const {
  if (layout_ != VideoLayout::Text) return false;
  const Font& font = text_font();
  const bool mono = mode_ == 7;
  const int columns = crtc_[0x01] + 1;
  const auto colors = attribute_colors(attr_, dac_, dac_mask_);
  const bool blink_enabled = attr_[0x10] & 0x08;
  const size_t base = mono ? 0x0000 : 0x8000;
  std::optional<Rgb> plain;
  for (int cell = 0; cell < kTextRows * columns; ++cell) {
    // The cell address wraps at 16 bits, and its byte offset wraps within the 32 KB that follow
    // base.
    const size_t at = base + ((size_t(u16(display_start_ + cell)) * 2) & 0x7FFF);
    const u8 ch = text_mem_[at];
    const CellLook look = cell_look(text_mem_[at + 1], mono, blink_enabled, colors);
    bool marks = look.underline;
    for (int line = 0; line < Font::kHeight && !marks; ++line) marks = font.line(ch, line) != 0;
    if (marks && look.fg != look.bg) return false;
    // The first cell's background becomes the colour that the rest must match.
    if (!plain) plain = look.bg;
    if (*plain != look.bg) return false;
  }
  return true;
}

// Draws into a frame kept from the last call, touching just the cells whose recorded contents
// differ, and reports the band of lines it changed.
void Video::render_text(Frame& out) const {
  const Font& font = text_font();
  const bool mono = mode_ == 7;
  const int columns = crtc_[0x01] + 1;
  // 40 columns are drawn at double width, so 40 and 80 columns both come out 720 pixels wide.
  const int scale = columns <= 40 ? 2 : 1;
  const int cell_w = kCellWidth * scale;
  const int width = columns * cell_w, height = kTextRows * Font::kHeight;
  if (out.width != width || out.height != height) out.resize(width, height);
  out.drawn_by = 0;

  const auto colors = attribute_colors(attr_, dac_, dac_mask_);
  const bool blink_enabled = attr_[0x10] & 0x08;
  const bool blink_on = (frames_ / 16) % 2 == 0;   // characters: 16 frames shown, 16 hidden
  const bool cursor_on = (frames_ / 8) % 2 == 0;   // cursor: 8 and 8
  const u16 cursor_addr = u16(crtc_[0x0E] << 8 | crtc_[0x0F]);
  const bool cursor_enabled = !(crtc_[0x0A] & 0x20);
  const int cursor_start = crtc_[0x0A] & 0x1F, cursor_end = crtc_[0x0B] & 0x1F;
  const size_t base = mono ? 0x0000 : 0x8000;

  // A cell is drawn again only when what it shows or how the screen shows it has changed.
  std::uint64_t look = hash_of(colors, hash_of(mono));
  // Blink phase and cursor position are left out of the hash because they go into the value of
  // each cell; hashing them would redraw the whole screen at every blink.
  look = hash_of(u32(blink_enabled) | u32(cursor_start) << 8 | u32(cursor_end) << 16, look);
  const size_t cells = size_t(kTextRows) * size_t(columns);
  // The cell count is compared as well, because 40 and 80 columns give the same frame size. The
  // fill value ~0 matches no real cell, since those use 18 bits, so all cells are redrawn.
  if (out.text_look != look || out.text_cells.size() != cells) {
    out.text_cells.assign(cells, ~u32(0));
    out.text_look = look;
  }

  // Starts as an inverted, empty band that grows with each redrawn cell. If nothing changed, the
  // top stays below the bottom on the screen.
  out.drawn_top = height;
  out.drawn_bottom = 0;
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < columns; ++col) {
      const u16 addr = u16(display_start_ + row * columns + col);
      const size_t at = base + ((size_t(addr) * 2) & 0x7FFF);
      const u8 ch = text_mem_[at], attr = text_mem_[at + 1];
      const bool hide_glyph = blink_enabled && (attr & 0x80) && !blink_on;
      const bool has_cursor = cursor_enabled && cursor_on && addr == cursor_addr;
      u32& drawn = out.text_cells[size_t(row) * size_t(columns) + size_t(col)];
      // Packs all that can differ between cells: an "A" with attribute 07h under the cursor is
      // 20741h. Anything new that affects a single cell must be added here, or the cell will not
      // be redrawn.
      const u32 shows = u32(ch) | u32(attr) << 8 | u32(hide_glyph) << 16 | u32(has_cursor) << 17;
      if (drawn == shows) continue;
      drawn = shows;
      out.drawn_top = std::min(out.drawn_top, row * Font::kHeight);
      out.drawn_bottom = std::max(out.drawn_bottom, (row + 1) * Font::kHeight);
      const auto [fg, bg, underline] = cell_look(attr, mono, blink_enabled, colors);
      const bool line_graphics = ch >= 0xC0 && ch <= 0xDF;

      for (int line = 0; line < Font::kHeight; ++line) {
        unsigned bits = hide_glyph ? 0 : font.line(ch, line);
        bits <<= 1;  // nine columns: the glyph's eight and a ninth
        // Line-drawing characters repeat their eighth column in the ninth so that horizontal lines
        // join the next cell; other characters leave a gap there.
        if (line_graphics && (bits & 2)) bits |= 1;
        if (underline && line == Font::kHeight - 2 && !hide_glyph) bits = 0x1FF;
        // Comes last so that the cursor covers glyph and underline, even while the character is
        // blinked off. A start line beyond the end line shows no cursor.
        if (has_cursor && line >= cursor_start && line <= cursor_end) bits = 0x1FF;
        size_t pixel = size_t(row * Font::kHeight + line) * size_t(out.width) + size_t(col * cell_w);
        for (int x = 0; x < kCellWidth; ++x) {
          // Bit 8 is the leftmost of the nine columns.
          const Rgb& c = (bits >> (8 - x)) & 1 ? fg : bg;
          for (int s = 0; s < scale; ++s) put(out, pixel++, c);
        }
      }
    }
  }
}

void Video::render_cga(Frame& out) const {
  // fit leaves the frame unmarked, so this mode is drawn in full on each call.
  fit(out, 320, 200);
  // Colour select register: bits 0-3 background, bit 4 bright foreground, bit 5 palette.
  const int bright = (cga_select_ & 0x10) ? 8 : 0;
  const bool palette1 = cga_select_ & 0x20;
  std::array<Rgb, 4> colors;
  colors[0] = cga_rgb(cga_select_ & 0x0F);
  for (int p = 1; p < 4; ++p) {
    int irgb = palette1 ? 2 * p + 1 : 2 * p;  // cyan, magenta, white or green, red, brown
    // Mode 5 has its own set of cyan, red and white, whatever the palette bit says.
    if (mode_ == 5) irgb = p == 1 ? 3 : p == 2 ? 4 : 7;
    colors[size_t(p)] = cga_rgb(irgb | bright);
  }
  for (int y = 0; y < 200; ++y) {
    const size_t row = 0x8000 + size_t(y & 1) * 0x2000 + size_t(y >> 1) * 80;
    for (int x = 0; x < 320; ++x) {
      const u8 byte = text_mem_[row + size_t(x >> 2)];
      // The leftmost pixel is in the top two bits, so 1Bh gives colours 0, 1, 2, 3.
      put(out, size_t(y * 320 + x), colors[(byte >> (6 - 2 * (x & 3))) & 3]);
    }
  }
}

// Collects what the planar and 256-colour pictures depend on apart from the plane memory: the
// register and DAC bytes to compare, and where the rows lie. A register newly used by those
// renderers has to join settings, or a stale frame will pass as current.
Video::GraphicsView Video::graphics_view() const {
  GraphicsView v;
  const u8 head[] = {u8(layout_), mode_, crtc_[0x13], crtc_[0x14], u8(display_start_), u8(display_start_ >> 8), dac_mask_};
  v.settings.resize(sizeof head + attr_.size() + dac_.size() * 3);
  u8* out = std::copy(std::begin(head), std::end(head), v.settings.data());
  out = std::copy(attr_.begin(), attr_.end(), out);
  for (const auto& rgb : dac_) out = std::copy(rgb.begin(), rgb.end(), out);
  if (layout_ == VideoLayout::Planar16) {
    v.first = display_start_;
    // The offset register counts in units of two addresses: 20 gives a step of 40, exactly one
    // planar row.
    v.step = u32(crtc_[0x13]) * 2;
    v.length = 40;
  } else if (crtc_[0x14] & 0x40) {
    // Double-word addressing (chained 13h): each address holds four pixels, one a plane, and
    // the CRTC counts in units of four addresses.
    v.first = u32(display_start_) * 4;
    v.step = u32(crtc_[0x13]) * 8;
    v.length = 320;
  } else {
    v.first = display_start_;
    v.step = u32(crtc_[0x13]) * 2;
    v.length = 80;
  }
  return v;
}

bool Video::shows(const Frame& frame) const {
  // Text and CGA pictures are not tracked this way, so the answer for them is false.
  if (layout_ != VideoLayout::Planar16 && layout_ != VideoLayout::Vga256) return false;
  return shows(frame, graphics_view());
}

// The frame is current if this adapter drew it with the same settings and no memory block under a
// visible row has a change number above the one stored with the frame.
bool Video::shows(const Frame& frame, const GraphicsView& view) const {
  if (frame.drawn_by != id_ || frame.width != 320 || frame.height != 200 || frame.drawn_settings != view.settings)
    return false;
  for (u32 y = 0; y < 200; ++y) {
    const u32 start = (view.first + y * view.step) & 0xFFFF;
    const u32 end = start + view.length - 1;  // past 0FFFFh the row wraps to the start
    for (u32 block = start >> kBlockShift; block <= end >> kBlockShift; ++block) {
      // The remainder takes a row that runs past the end of the plane back to the first blocks.
      if (block_changes_[block % block_changes_.size()] > frame.drawn_changes) return false;
    }
  }
  return true;
}

// Call this once the picture is complete and after fit, which clears the mark. It moves the
// settings out of view.
void Video::drawn(Frame& frame, GraphicsView&& view) const {
  frame.drawn_by = id_;
  frame.drawn_changes = changes_;
  frame.drawn_settings = std::move(view.settings);
}

void Video::render_planar16(Frame& out) const {
  GraphicsView view = graphics_view();
  if (shows(out, view)) {
    // An empty band reports that no line was redrawn.
    out.drawn_top = out.drawn_bottom = 0;
    return;
  }
  fit(out, 320, 200);
  const auto colors = attribute_colors(attr_, dac_, dac_mask_);
  for (int y = 0; y < 200; ++y) {
    for (int xb = 0; xb < 40; ++xb) {
      const u32 addr = (view.first + u32(y) * view.step + u32(xb)) & 0xFFFF;
      const u8 p0 = planes_[addr], p1 = planes_[kPlaneSize + addr];
      const u8 p2 = planes_[2 * kPlaneSize + addr], p3 = planes_[3 * kPlaneSize + addr];
      for (int bit = 7; bit >= 0; --bit) {
        // Plane k supplies bit k of the colour, and bit 7 is the leftmost pixel: 80h in planes 0
        // and 2 alone makes the first pixel colour 5.
        const int c = ((p0 >> bit) & 1) | ((p1 >> bit) & 1) << 1 | ((p2 >> bit) & 1) << 2 |
                      ((p3 >> bit) & 1) << 3;
        put(out, size_t(y * 320 + xb * 8 + (7 - bit)), colors[size_t(c)]);
      }
    }
  }
  drawn(out, std::move(view));
}

void Video::render_vga256(Frame& out) const {
  GraphicsView view = graphics_view();
  if (shows(out, view)) {
    out.drawn_top = out.drawn_bottom = 0;
    return;
  }
  fit(out, 320, 200);
  std::array<Rgb, 256> colors;
  // These pixels index the DAC directly through its mask, bypassing the attribute palette.
  for (size_t i = 0; i < 256; ++i) colors[i] = dac_rgb(dac_[i & dac_mask_]);
  const u32 group_step = (crtc_[0x14] & 0x40) ? 4 : 1;  // chained: see graphics_view
  const u8* planes = planes_.data();
  // The pointer runs on from row to row, which relies on the frame being exactly 320 pixels wide.
  u8* p = out.rgb.data();
  for (u32 y = 0; y < 200; ++y) {
    const u32 row = view.first + y * view.step;
    // Four pixels at a time, one from each plane at the same address.
    for (u32 group = 0; group < 80; ++group) {
      // In chained mode group 1 is read 4 addresses into the row, and planes 0 to 3 there hold
      // pixels 4 to 7.
      const u32 addr = (row + group * group_step) & 0xFFFF;
      for (u32 plane = 0; plane < 4; ++plane, p += 3) {
        const Rgb& c = colors[planes[plane * kPlaneSize + addr]];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
      }
    }
  }
  drawn(out, std::move(view));
}

}  // namespace pc

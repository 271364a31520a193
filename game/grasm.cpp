// Per-mode shape drawing, block copy, scrolling, clearing and pixel reading.
#include "game/grasm.h"

#include "game/gr.h"
#include "game/grl.h"
#include "pc/api.h"

namespace rysa {

u8 pixvalue = 0;

namespace {

constexpr u16 kCgaSeg = 0xB800;
constexpr u16 kVgaSeg = 0xA000;
constexpr int kCgaRowBytes = 80;
constexpr int kEgaRowBytes = 40;
constexpr int kVgaRowBytes = 80;
constexpr u16 kEgaClear = 16;
constexpr u8 kVgaClear = 255;

void seq(u8 index, u8 value) { pc::outport(0x3C4, u16(value << 8 | index)); }
void gc(u8 index, u8 value) { pc::outport(0x3CE, u16(value << 8 | index)); }
void map_mask(u8 planes) { seq(0x02, planes); }

// Plain writes: write mode 0 (EGA) or the unchained 256-colour mode (VGA), no set/reset, no
// logical function, all bits.
void plain_writes() {
  gc(0x05, x_ourmode == kModeEga ? 0x00 : 0x40);
  gc(0x01, 0x00);
  gc(0x03, 0x00);
  gc(0x08, 0xFF);
}

u16 cga_row(int row) { return u16((row & 1) * 0x2000 + (row >> 1) * kCgaRowBytes); }

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The rows of a shape that fall inside the viewport.
struct RowClip {
  int first;  // screen row of the first drawn row
  int rows;   // rows drawn
  int skip;   // source rows passed over at the top
};

RowClip clip_rows(const vptype* vp, int y, int h) {
  RowClip c = y >= 0 ? RowClip{vp->y + y, h, 0} : RowClip{vp->y, h + y, -y};
  if (y + h >= vp->height) c.rows -= (y + h) - vp->height;
  return c;
}

// The columns, in units of the mode's bytes, of an aligned whole-byte copy.
struct ColClip {
  int screen;  // first screen unit
  int left;    // source units skipped at the left of each row
  int count;   // units copied a row
};

ColClip clip_units(const vptype* vp, int x, int units, int pixels_per_unit) {
  const int vp_units = vp->width / pixels_per_unit;
  ColClip c = x >= 0 ? ColClip{(vp->x + x) / pixels_per_unit, 0, units}
                     : ColClip{vp->x / pixels_per_unit, -x / pixels_per_unit, units + x / pixels_per_unit};
  if (units * pixels_per_unit + x >= vp->width) c.count -= x / pixels_per_unit + units - vp_units;
  return c;
}

// Copies planes of an aligned opaque shape, rows `row_bytes` apart on the screen.
void copy_planes(const vptype* vp, int x, int h, const u8* data, int unit_bytes, int pixels_per_unit,
                 int row_bytes, const RowClip& rows, const u8 plane_masks[4]) {
  const ColClip cols = clip_units(vp, x, unit_bytes, pixels_per_unit);
  if (cols.count <= 0) return;
  plain_writes();
  const int plane_size = h * unit_bytes;
  for (int p = 0; p < 4; ++p) {
    map_mask(plane_masks[p]);
    const u8* src = data + p * plane_size + rows.skip * unit_bytes + cols.left;
    u16 dst = u16(rows.first * row_bytes + cols.screen + drawofs);
    for (int r = 0; r < rows.rows; ++r) {
      for (int i = 0; i < cols.count; ++i) pc::pokeb(kVgaSeg, u16(dst + i), src[i]);
      src += unit_bytes;
      dst = u16(dst + row_bytes);
    }
  }
}

}  // namespace

void ldrawsh_cga(vptype* vp, s16 x, s16 y, s16 width, s16 height, const u8* data, const u16* map) {
  const RowClip rows = clip_rows(vp, y, height);
  if (rows.rows <= 0) return;
  const int w = width;
  if (map == cmtab[kMapOpaque] && x % 4 == 0) {
    const ColClip cols = clip_units(vp, x, w, 4);
    if (cols.count <= 0) return;
    const u8* src = data + rows.skip * w + cols.left;
    for (int r = 0; r < rows.rows; ++r) {
      const u16 dst = u16(cga_row(rows.first + r) + cols.screen);
      for (int i = 0; i < cols.count; ++i) pc::pokeb(kCgaSeg, u16(dst + i), src[i]);
      src += w;
    }
    return;
  }
  // Per byte: each source byte's pixels land on two screen bytes, shifted by the position.
  const int sx = vp->x + x;
  const int shift = (sx & 3) * 2;
  const int first_byte = floor_div(sx, 4);
  const int lo = vp->x / 4 > 0 ? vp->x / 4 : 0;
  const int hi = (vp->x + vp->width) / 4 < kCgaRowBytes ? (vp->x + vp->width) / 4 : kCgaRowBytes;
  auto put = [&](u16 row_off, int column, u8 colour, u8 mask) {
    if (!mask || column < lo || column >= hi) return;
    const u16 off = u16(row_off + column);
    pc::pokeb(kCgaSeg, off, u8((pc::peekb(kCgaSeg, off) & ~mask) | (colour & mask)));
  };
  for (int r = 0; r < rows.rows; ++r) {
    const u8* src = data + (rows.skip + r) * w;
    const u16 row_off = cga_row(rows.first + r);
    for (int k = 0; k < w; ++k) {
      const u16 entry = map[src[k]];
      const u16 colour = u16((entry & 0xFF) << 8 >> shift);
      const u16 mask = u16((entry >> 8) << 8 >> shift);
      put(row_off, first_byte + k, u8(colour >> 8), u8(mask >> 8));
      put(row_off, first_byte + k + 1, u8(colour), u8(mask));
    }
  }
}

void ldrawsh_ega(vptype* vp, s16 x, s16 y, s16 width, s16 height, const u8* data, const u16* map,
                 bool planar) {
  const RowClip rows = clip_rows(vp, y, height);
  if (rows.rows <= 0) return;
  const int w = width;
  if (planar && map == cmtab[kMapOpaque] && x % 8 == 0) {
    // Planar rows are whole bytes: a width that is not a multiple of 8 ends in padding
    // pixels of colour 0, which the copy draws like the rest.
    static constexpr u8 kPlanes[4] = {8, 4, 2, 1};  // stored colour bit 3, 2, 1, 0
    copy_planes(vp, x, height, data, (w + 7) / 8, 8, kEgaRowBytes, rows, kPlanes);
    return;
  }
  // Packed pixels, the left one in the low nibble; a row of odd width ends in a padded byte.
  // One bit mask a column position: write mode 2 writes the colour to that pixel only.
  const int stride = (w + 1) / 2;
  const u8* src = data + rows.skip * stride;
  bool set_up = false;
  for (int bit = 0; bit < 8; ++bit) {
    bool mask_set = false;
    for (int r = 0; r < rows.rows; ++r) {
      const u8* row = src + r * stride;
      const u16 row_off = u16((rows.first + r) * kEgaRowBytes + drawofs);
      for (int j = 0; j < w; ++j) {
        const int sx = vp->x + x + j;
        if ((sx & 7) != bit || x + j < 0 || x + j >= vp->width) continue;
        const int nibble = (j & 1) ? row[j >> 1] >> 4 : row[j >> 1] & 15;
        const u16 colour = map[nibble];
        if (colour == kEgaClear) continue;
        if (!set_up) {
          map_mask(0x0F);
          gc(0x05, 0x02);
          gc(0x03, 0x00);
          set_up = true;
        }
        if (!mask_set) {
          gc(0x08, u8(0x80 >> bit));
          mask_set = true;
        }
        const u16 off = u16(row_off + (sx >> 3));
        pc::peekb(kVgaSeg, off);  // loads the latches: the other pixels keep their colours
        pc::pokeb(kVgaSeg, off, u8(colour));
      }
    }
  }
}

void ldrawsh_vga(vptype* vp, s16 x, s16 y, s16 width, s16 height, const u8* data, const u16* map,
                 bool planar) {
  const RowClip rows = clip_rows(vp, y, height);
  if (rows.rows <= 0) return;
  const int w = width;
  if (planar && map == cmtab[kMapOpaque] && x % 4 == 0) {
    static constexpr u8 kPlanes[4] = {8, 4, 2, 1};  // stored column mod 4 = 3, 2, 1, 0
    copy_planes(vp, x, height, data, (w + 3) / 4, 4, kVgaRowBytes, rows, kPlanes);
    return;
  }
  // Linear pixels, drawn a plane at a time so each plane is enabled once.
  const bool normal = map == cmtab[kMapNormal];
  const u8* src = data + rows.skip * w;
  bool set_up = false;
  for (int plane = 0; plane < 4; ++plane) {
    bool mask_set = false;
    for (int r = 0; r < rows.rows; ++r) {
      const u8* row = src + r * w;
      const u16 row_off = u16((rows.first + r) * kVgaRowBytes + drawofs);
      for (int j = 0; j < w; ++j) {
        const int sx = vp->x + x + j;
        if ((sx & 3) != plane || x + j < 0 || x + j >= vp->width) continue;
        const u8 stored = row[j];
        u8 colour;
        if (normal) {
          if (stored == 0) continue;
          colour = stored;
        } else {
          colour = u8(map[stored]);
          if (colour == kVgaClear) continue;
        }
        if (!set_up) {
          gc(0x05, 0x40);
          set_up = true;
        }
        if (!mask_set) {
          map_mask(u8(1 << plane));
          mask_set = true;
        }
        pc::pokeb(kVgaSeg, u16(row_off + (sx >> 2)), colour);
      }
    }
  }
}

void scroll(vptype* vp, s16 x1, s16 y1, s16 x2, s16 y2, s16 dx, s16 dy) {
  auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  int left = clamp(x1, vp->width), right = clamp(x2, vp->width);
  int top = clamp(y1, vp->height), bottom = clamp(y2, vp->height);
  if (left >= right || top >= bottom) return;
  left += vp->x;
  right += vp->x;
  top += vp->y;
  bottom += vp->y;
  if (dx > 0)
    right -= dx;
  else
    left -= dx;
  if (dy > 0)
    bottom -= dy;
  else
    top -= dy;
  const int rows = bottom - top, width = right - left;
  if (rows <= 0 || width <= 0) return;

  int bytes, row_bytes, pixels_per_byte;
  switch (x_ourmode) {
    case kModeCga: bytes = width / 8 * 2, row_bytes = kCgaRowBytes, pixels_per_byte = 4; break;
    case kModeEga:
      bytes = width / 8, row_bytes = kEgaRowBytes, pixels_per_byte = 8;
      map_mask(0x0F);
      gc(0x05, 0x01);
      break;
    default:
      bytes = width / 4, row_bytes = kVgaRowBytes, pixels_per_byte = 4;
      map_mask(0x0F);
      gc(0x05, 0x49);
      break;
  }
  if (bytes <= 0) return;
  const bool cga = x_ourmode == kModeCga;
  const u16 seg = cga ? kCgaSeg : kVgaSeg;
  auto row_start = [&](int row, int column) {
    return cga ? u16(cga_row(row) + column / pixels_per_byte)
               : u16(row * row_bytes + column / pixels_per_byte + drawofs);
  };
  const bool upward = dy > 0;
  const bool leftward = dy == 0 && dx > 0;
  for (int n = 0; n < rows; ++n) {
    const int row = upward ? bottom - 1 - n : top + n;
    const u16 src = row_start(row, left), dst = row_start(row + dy, left + dx);
    for (int k = 0; k < bytes; ++k) {
      const int i = leftward ? bytes - 1 - k : k;
      // EGA and VGA: the read loads all four latches, the write (write mode 1) stores them.
      pc::pokeb(seg, u16(dst + i), pc::peekb(seg, u16(src + i)));
    }
  }
}

void scrollvp(vptype* vp, s16 dx, s16 dy) { scroll(vp, 0, 0, vp->width, vp->height, dx, dy); }

void lcopypage() {
  if (x_ourmode == kModeCga) return;
  map_mask(0x0F);
  gc(0x05, x_ourmode == kModeEga ? 0x01 : 0x41);
  for (int i = 0; i < u16(pagelen); ++i)
    pc::pokeb(kVgaSeg, u16(drawofs + i), pc::peekb(kVgaSeg, u16(showofs + i)));
}

void clrvp(vptype* vp, s16 colour) {
  // CGA: colour 0 always; EGA: write mode 2 sets 8 pixels a byte; VGA: 4 pixels an address.
  int bytes = vp->width / 8 * 2;
  u8 value = 0;
  switch (x_ourmode) {
    case kModeCga: break;
    case kModeEga:
      bytes = vp->width / 8;
      value = u8(colour & 15);
      map_mask(0x0F);
      gc(0x05, 0x02);
      gc(0x03, 0x00);
      gc(0x08, 0xFF);
      break;
    default:
      value = u8(colour);
      map_mask(0x0F);
      plain_writes();
      break;
  }
  for (int r = 0; r < vp->height; ++r) {
    const s16 row = s16(vp->y + r);
    const pixaddr_t at = x_ourmode == kModeCga   ? pixaddr_cga(vp->x, row)
                         : x_ourmode == kModeEga ? pixaddr_ega(vp->x, row)
                                                 : pixaddr_vga(vp->x, row);
    for (int i = 0; i < bytes; ++i) pc::pokeb(at.seg, u16(at.off + i), value);
  }
}

void readpix_vga(s16 x, s16 y) {
  const u16 off = u16(y * kVgaRowBytes + x / 4 + drawofs);
  const u8 plane = u8(x & 3);
  gc(0x04, plane);
  map_mask(u8(1 << plane));
  gc(0x05, 0x40);
  gc(0x01, 0x00);
  gc(0x08, 0xFF);
  pixvalue = pc::peekb(kVgaSeg, off);
}

}  // namespace rysa

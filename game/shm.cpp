// Shape file and shape tables: loading, translation into the storage of the video mode, release.
#include "game/shm.h"

#include <array>
#include <cstring>
#include <utility>

#include "game/build.h"
#include "game/gr.h"
#include "game/program.h"
#include "pc/dos.h"

namespace rysa {

s16 shm_want[kShapeTables];
u8* shm_tbladdr[kShapeTables];
u16 shm_flags[kShapeTables];
char shm_fname[80];
u32 shoffset[128];
u16 shlen[128];
u8 colortab[256];
u8* LOST = nullptr;
int shafile = -1;

namespace {

// A block of DOS memory held for the length of one call; freed on every way out, the error
// exit included.
struct DosBlock {
  u8* bytes = nullptr;
  u32 size = 0;
  DosBlock() = default;
  explicit DosBlock(u32 n) : bytes(static_cast<u8*>(pc::dos_alloc(n))), size(bytes ? n : 0) {}
  DosBlock(const DosBlock&) = delete;
  DosBlock& operator=(const DosBlock&) = delete;
  DosBlock(DosBlock&& other) noexcept { *this = std::move(other); }
  DosBlock& operator=(DosBlock&& other) noexcept {
    std::swap(bytes, other.bytes);
    std::swap(size, other.size);
    return *this;
  }
  ~DosBlock() {
    if (bytes) pc::dos_free(bytes);
  }
  std::span<const u8> view() const { return {bytes, size}; }
};

// A DOS file open for the length of one call.
struct DosFile {
  int handle;
  explicit DosFile(const char* name) : handle(pc::dos_open(name, pc::kDosRead)) {}
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile() { close(); }
  void close() {
    if (handle >= 0) pc::dos_close(handle);
    handle = -1;
  }
};

u16 le16(std::span<const u8> b, size_t at) { return u16(b[at] | (b[at + 1] << 8)); }

u32 le32(std::span<const u8> b, size_t at) { return u32(le16(b, at)) | (u32(le16(b, at + 2)) << 16); }

void put16(u8* p, u16 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}

// Reads exactly count bytes; false on a short read or an error.
bool read_exact(int handle, u8* buf, u16 count) { return pc::dos_read(handle, buf, count) == count; }

// Reads the 768-byte header into shoffset and shlen (entries 0 to 127).
bool read_header(int handle) {
  std::array<u8, 512> offsets{};
  std::array<u8, 256> lengths{};
  if (!read_exact(handle, offsets.data(), u16(offsets.size()))) return false;
  if (!read_exact(handle, lengths.data(), u16(lengths.size()))) return false;
  for (size_t i = 0; i < 128; ++i) {
    shoffset[i] = le32(offsets, i * 4);
    shlen[i] = le16(lengths, i * 2);
  }
  return true;
}

// Seeks to table t and reads its shlen[t] bytes into a new block; a short read or a seek
// outside the file is the header error.
DosBlock read_raw_table(int handle, int t) {
  if (shoffset[t] > 0x7FFFFFFF || pc::dos_seek(handle, s32(shoffset[t]), pc::kDosSeekSet) < 0)
    rexit(build.err_shape_header);
  DosBlock raw(shlen[t]);
  if (!raw.bytes) rexit(build.err_shape_raw_memory);
  if (!read_exact(handle, raw.bytes, shlen[t])) rexit(build.err_shape_header);
  return raw;
}

void release(int t) {
  if (shm_tbladdr[t] != LOST) pc::dos_free(shm_tbladdr[t]);
  shm_tbladdr[t] = nullptr;
  shm_flags[t] = 0;
}

void release_all() {
  for (int t = 0; t < kShapeTables; ++t)
    if (shm_tbladdr[t]) release(t);
}

bool wanted_and_missing(int t) { return shm_want[t] && !shm_tbladdr[t] && shlen[t] != 0; }

// Fills colortab for a table of b bits; false when the colour table runs past the raw table.
bool build_colortab(std::span<const u8> raw, u32 b, u16 flags, size_t& pos) {
  const u32 count = 1u << b;
  if ((flags & kFlagRawColours) || b == 8) {
    for (u32 v = 0; v < 256; ++v) colortab[v] = v < count ? u8(v) : 0;
    return true;
  }
  if (raw.size() - pos < 4 * count) return false;
  const size_t field = x_ourmode == kModeCga ? 0 : x_ourmode == kModeEga ? 1 : 2;
  const u8 mask = x_ourmode == kModeCga ? 3 : x_ourmode == kModeEga ? 15 : 255;
  for (u32 v = 0; v < 256; ++v)
    colortab[v] = v < count ? u8(raw[pos + 4 * v + field] & mask) : 0;
  pos += 4 * count;
  return true;
}

// Storage of one shape's pixels (w x h colour numbers in src) in the mode's layout at dst.
void store_cga(const u8* src, u32 w, u32 h, u8* dst) {
  for (u32 y = 0; y < h; ++y) {
    u8 byte = 0;
    for (u32 j = 0; j < w; ++j) {
      byte = u8(byte | (colortab[src[y * w + j]] << (6 - 2 * (j % 4))));
      if (j % 4 == 3 || j == w - 1) {
        *dst++ = byte;
        byte = 0;
      }
    }
  }
}

void store_ega_packed(const u8* src, u32 w, u32 h, u8* dst) {
  for (u32 y = 0; y < h; ++y) {
    u8 byte = 0;
    for (u32 j = 0; j < w; ++j) {
      byte = u8(byte | (colortab[src[y * w + j]] << (4 * (j % 2))));
      if (j % 2 == 1 || j == w - 1) {
        *dst++ = byte;
        byte = 0;
      }
    }
  }
}

void store_ega_planar(const u8* src, u32 w, u32 h, u8* dst) {
  for (u8 plane_bit : {8, 4, 2, 1}) {
    for (u32 y = 0; y < h; ++y) {
      u8 byte = 0;
      for (u32 j = 0; j < w; ++j) {
        if (colortab[src[y * w + j]] & plane_bit) byte = u8(byte | (0x80 >> (j % 8)));
        if (j % 8 == 7 || j == w - 1) {
          *dst++ = byte;
          byte = 0;
        }
      }
    }
  }
}

void store_vga_linear(const u8* src, u32 w, u32 h, u8* dst) {
  for (u32 i = 0; i < w * h; ++i) dst[i] = colortab[src[i]];
}

void store_vga_planar(const u8* src, u32 w, u32 h, u8* dst) {
  const u32 row_bytes = (w + 3) / 4;
  for (u32 k = 4; k-- > 0;) {
    for (u32 y = 0; y < h; ++y) {
      u8* row = dst;
      for (u32 x = k; x < w; x += 4) *row++ = colortab[src[y * w + x]];
      dst += row_bytes;  // the block is zeroed, so a short plane row stays padded with 0
    }
  }
}

void store_shape(const u8* src, u32 w, u32 h, bool planar, u8* dst) {
  if (x_ourmode == kModeCga) return store_cga(src, w, h, dst);
  if (x_ourmode == kModeEga) return planar ? store_ega_planar(src, w, h, dst) : store_ega_packed(src, w, h, dst);
  return planar ? store_vga_planar(src, w, h, dst) : store_vga_linear(src, w, h, dst);
}

void load_palette_shape(const u8* src) {
  for (u32 i = 0; i < 256; ++i)
    for (u32 c = 0; c < 3; ++c) vgapal[i][c] = src[i * 3 + c];
  vga_setpal();
}

// Length of a raw table as its own counts describe it (the table is trusted).
size_t raw_table_extent(const u8* raw) {
  const u32 n = raw[0];
  const u32 b = raw[9];
  const u16 flags = u16(raw[10] | (raw[11] << 8));
  size_t pos = kRawTableHeaderBytes;
  if (!(flags & kFlagRawColours) && b >= 1 && b < 8) pos += 4u << b;
  for (u32 i = 0; i < n; ++i) pos += kRawShapeHeaderBytes + size_t(raw[pos]) * raw[pos + 1];
  return pos;
}

}  // namespace

void shm_init(const char* name) {
  std::strncpy(shm_fname, name, sizeof shm_fname - 1);
  shm_fname[sizeof shm_fname - 1] = '\0';
  for (int t = 0; t < kShapeTables; ++t) {
    shm_want[t] = 0;
    shm_tbladdr[t] = nullptr;
  }
  shafile = -1;
  if (!build.shapefile_kept_open) return;
  shafile = pc::dos_open(shm_fname, pc::kDosRead);
  if (shafile < 0) {
    shafile = -1;
    rexit(build.err_shape_missing);
  }
  if (!read_header(shafile)) rexit(build.err_shape_header);
}

namespace {

// The file stays open from shm_init: release pass, then one seek and read per table loaded.
void load_from_open_file(u8* scratch) {
  for (int t = 0; t < kShapeTables; ++t)
    if (!shm_want[t] && shm_tbladdr[t]) release(t);
  for (int t = 0; t < kShapeTables; ++t) {
    if (!wanted_and_missing(t)) continue;
    DosBlock raw = read_raw_table(shafile, t);
    xlate_table(s16(t), raw.view(), scratch);
  }
}

// The file is opened for this call only: one pass releases and reads, the file is closed, then
// the tables read are translated in table order.
void load_reopening_file(u8* scratch) {
  DosFile file(shm_fname);
  if (file.handle < 0) rexit(build.err_shape_missing);
  if (!read_header(file.handle)) rexit(build.err_shape_header);
  std::array<DosBlock, kShapeTables> raw;
  for (int t = 0; t < kShapeTables; ++t) {
    if (!shm_want[t] && shm_tbladdr[t]) release(t);
    else if (wanted_and_missing(t)) raw[size_t(t)] = read_raw_table(file.handle, t);
  }
  file.close();
  for (int t = 0; t < kShapeTables; ++t) {
    if (!raw[size_t(t)].bytes) continue;
    xlate_table(s16(t), raw[size_t(t)].view(), scratch);
    raw[size_t(t)] = DosBlock();
  }
}

}  // namespace

void shm_do() {
  DosBlock scratch(kShapeScratchBytes);
  if (!scratch.bytes) rexit(build.err_shape_scratch_memory);
  if (build.shapefile_kept_open) load_from_open_file(scratch.bytes);
  else load_reopening_file(scratch.bytes);
}

void shm_exit() {
  if (build.shapefile_kept_open && shafile >= 0) pc::dos_close(shafile);
  shafile = -1;
  release_all();
}

void xlate_table(s16 table, std::span<const u8> raw, u8* scratch) {
  const s16 refuse = build.err_shape_overflow;
  if (table < 0 || table >= kShapeTables || raw.size() < kRawTableHeaderBytes) rexit(refuse);
  const u32 n = raw[0];
  const u32 size_field = x_ourmode == kModeCga ? 3 : x_ourmode == kModeEga ? 5 : 7;
  const u32 block_size = le16(raw, size_field) + kTableBlockSlack;
  const u32 b = raw[9];
  const u16 flags = le16(raw, 10);
  const bool planar = flags & kFlagPlanar;
  if (b == 0 || b > 8) rexit(refuse);
  size_t pos = kRawTableHeaderBytes;
  if (!build_colortab(raw, b, flags, pos)) rexit(refuse);

  u8* block = static_cast<u8*>(pc::dos_alloc(block_size));
  if (!block) rexit(build.err_shape_translate_memory);
  shm_tbladdr[table] = block;
  shm_flags[table] = flags;

  u32 data_pos = 4 * n;
  if (data_pos >= block_size) rexit(refuse);
  for (u32 i = 0; i < n; ++i) {
    if (raw.size() - pos < kRawShapeHeaderBytes) rexit(refuse);
    const u32 w = raw[pos];
    const u32 h = raw[pos + 1];
    pos += kRawShapeHeaderBytes;
    if (w * h > kMaxShapePixels || raw.size() - pos < w * h) rexit(refuse);
    std::memcpy(scratch, raw.data() + pos, w * h);
    pos += w * h;
    if (b == 8 && w == kPaletteShapeWidth && h == kPaletteShapeHeight && x_ourmode == kModeVga)
      load_palette_shape(scratch);
    const u32 bytes = shm_shape_bytes(x_ourmode, planar, w, h);
    if (data_pos + bytes >= block_size || data_pos > 0xFFFF) rexit(refuse);
    put16(block + 4 * i, u16(data_pos));
    block[4 * i + 2] = u8(x_ourmode == kModeCga ? (w + 3) / 4 : w);
    block[4 * i + 3] = u8(h);
    store_shape(scratch, w, h, planar, block + data_pos);
    data_pos += bytes;
  }
}

void xlate_table(s16 table, const u8* raw, u8* scratch) {
  xlate_table(table, std::span<const u8>(raw, raw_table_extent(raw)), scratch);
}

}  // namespace rysa

// Crunched text screens: colour codes, runs and line breaks decoded into text cells.
#include "game/uncrunch.h"

#include <span>

#include "pc/api.h"

namespace rysa {

namespace {

constexpr u8 kBlank = 0x20;
constexpr u32 kRowBytes = 160;

// The cells from seg:off on, `limit` bytes of them; a cell that does not fit whole is refused.
struct CellTarget {
  u32 base;  // linear address of seg:off
  u32 limit;

  bool put(u32 pos, u8 character, u8 attribute) const {
    if (pos > limit || limit - pos < 2) return false;
    poke_linear(base + pos, character);
    poke_linear(base + pos + 1, attribute);
    return true;
  }
  static void poke_linear(u32 addr, u8 value) {
    addr &= 0xFFFFF;
    pc::pokeb(u16(addr >> 4), u16(addr & 0x0F), value);
  }
};

}  // namespace

void uncrunch(const u8* source, u16 seg, u16 off, u16 length, u32 limit) {
  if (length == 0 || source == nullptr) return;
  const std::span<const u8> stream(source, length);
  const CellTarget target{pc::Machine::linear(seg, off), limit};

  u8 attribute = 0;
  u32 line_start = 0;
  u32 pos = 0;
  // Writes `count` cells from the write position; false once the target is full.
  auto run = [&](u32 count, u8 character) {
    for (; count > 0; --count, pos += 2) {
      if (!target.put(pos, character, attribute)) return false;
    }
    return true;
  };

  for (std::size_t i = 0; i < stream.size();) {
    const u8 code = stream[i++];
    if (code <= 0x0F) {
      attribute = u8((attribute & 0xF0) | code);
    } else if (code <= 0x17) {
      attribute = u8((attribute & 0x8F) | ((code - 0x10) << 4));
    } else if (code == 0x18) {
      line_start += kRowBytes;
      pos = line_start;
    } else if (code == 0x19) {
      if (stream.size() - i < 1) return;  // count missing
      if (!run(u32(stream[i]) + 1, kBlank)) return;
      i += 1;
    } else if (code == 0x1A) {
      if (stream.size() - i < 2) return;  // count or character missing
      if (!run(u32(stream[i]) + 1, stream[i + 1])) return;
      i += 2;
    } else if (code == 0x1B) {
      attribute ^= 0x80;
    } else if (code <= 0x1F) {
      // no-op codes
    } else if (!run(1, code)) {
      return;
    }
  }
}

}  // namespace rysa

// Crunched text screens: decoded into a target of a size the input picks, inside a text page
// whose bytes around the target are marked; nothing outside the target changes.
#include <algorithm>

#include "fuzz/target.h"
#include "game/uncrunch.h"
#include "pc/api.h"

namespace rysa::fuzz {
namespace {

constexpr u16 kSeg = 0xB800;
constexpr u32 kPage = 0x3000;  // the text memory looked at
constexpr u16 kOffset = 0x1000;
constexpr u8 kMark = 0xA5;

void setup() {
  pc::Regs r;
  r.ax = 0x0003;
  pc::int86(0x10, r);
}

void input(Bytes bytes) {
  if (bytes.size() < 2) return;
  const u32 limit = u32(bytes[0] | bytes[1] << 8) % 4001;
  const Bytes stream = bytes.subspan(2, std::min<std::size_t>(bytes.size() - 2, 0xFFFF));
  for (u32 i = 0; i < kPage; ++i) pc::pokeb(kSeg, u16(i), kMark);
  uncrunch(stream.data(), kSeg, kOffset, u16(stream.size()), limit);
  for (u32 i = 0; i < kPage; ++i)
    if (i < kOffset || i >= kOffset + limit) check(pc::peekb(kSeg, u16(i)) == kMark, "a byte outside the target was written");
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)

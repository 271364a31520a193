// Board file records: the cells, the object count, the 31-byte object records, the 70-byte
// player record and the texts. Little-endian, read and written field by field. The game's own
// format, beside its loader and saver (verdan_board.cpp); the board tool takes it from here. The
// object and player records are templates over any struct with the record's field names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace boardfile {

inline constexpr int kColumns = 128;
inline constexpr int kRows = 64;
inline constexpr std::size_t kCellBytes = 2 * kColumns * kRows;  // 16384
inline constexpr std::size_t kCountBytes = 2;
inline constexpr std::size_t kObjectBytes = 31;
inline constexpr std::size_t kPlayerBytes = 70;
inline constexpr int kMaxObjects = 256;
inline constexpr int kInvSlots = 15;
inline constexpr std::size_t kSpareBytes = 22;
inline constexpr int kKinds = 69;
inline constexpr int kTiles = 600;
inline constexpr int kItems = 11;
inline constexpr std::uint16_t kCellTile = 0x3FFF;
inline constexpr std::uint16_t kCellMarks = 0xC000;
// Stored in the text field of an object that has a text; only "non-zero" is read back.
inline constexpr std::uint32_t kTextMarker = 1;

// Bytes of a board with n objects and no texts; each text of length L adds 2 + L + 1.
constexpr std::size_t board_bytes(std::size_t n) {
  return kCellBytes + kCountBytes + kObjectBytes * n + kPlayerBytes;
}
static_assert(board_bytes(1) == 16487);

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

inline void put8(Bytes b, std::size_t at, std::uint8_t v) { b[at] = v; }
inline void put16(Bytes b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
inline void put32(Bytes b, std::size_t at, std::uint32_t v) {
  put16(b, at, std::uint16_t(v));
  put16(b, at + 2, std::uint16_t(v >> 16));
}
inline std::uint8_t get8(ConstBytes b, std::size_t at) { return b[at]; }
inline std::uint16_t get16(ConstBytes b, std::size_t at) {
  return std::uint16_t(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t get32(ConstBytes b, std::size_t at) {
  return get16(b, at) | (std::uint32_t(get16(b, at + 2)) << 16);
}

// Cell (x, y) lies at byte 128x + 2y.
constexpr std::size_t cell_offset(int x, int y) { return std::size_t(2 * (x * kRows + y)); }

// Object record offsets.
namespace obj {
inline constexpr std::size_t kind = 0, x = 1, y = 3, xd = 5, yd = 7, xl = 9, yl = 11, stat = 13,
                             substat = 15, statcount = 17, cnt = 19, modflg = 21, text = 23,
                             extra = 27, hitdelay = 29;
}

// Player record offsets.
namespace pl {
inline constexpr std::size_t level = 0, health = 2, numinv = 4, inv = 6, unused = 36, score = 38,
                             hurt = 42, entryscore = 44, spare = 48;
}

template <class Obj>
void put_object(Bytes out, const Obj& o) {
  put8(out, obj::kind, std::uint8_t(o.kind));
  put16(out, obj::x, std::uint16_t(o.x));
  put16(out, obj::y, std::uint16_t(o.y));
  put16(out, obj::xd, std::uint16_t(o.xd));
  put16(out, obj::yd, std::uint16_t(o.yd));
  put16(out, obj::xl, std::uint16_t(o.xl));
  put16(out, obj::yl, std::uint16_t(o.yl));
  put16(out, obj::stat, std::uint16_t(o.stat));
  put16(out, obj::substat, std::uint16_t(o.substat));
  put16(out, obj::statcount, std::uint16_t(o.statcount));
  put16(out, obj::cnt, std::uint16_t(o.cnt));
  put16(out, obj::modflg, std::uint16_t(o.modflg));
  put32(out, obj::text, o.text ? kTextMarker : 0);
  put16(out, obj::extra, std::uint16_t(o.extra));
  put16(out, obj::hitdelay, std::uint16_t(o.hitdelay));
}

// Reads every field but the text, which is left to the caller; returns whether a text follows.
template <class Obj>
bool get_object(ConstBytes in, Obj& o) {
  o.kind = static_cast<decltype(o.kind)>(std::int8_t(get8(in, obj::kind)));
  o.x = static_cast<decltype(o.x)>(get16(in, obj::x));
  o.y = static_cast<decltype(o.y)>(get16(in, obj::y));
  o.xd = static_cast<decltype(o.xd)>(get16(in, obj::xd));
  o.yd = static_cast<decltype(o.yd)>(get16(in, obj::yd));
  o.xl = static_cast<decltype(o.xl)>(get16(in, obj::xl));
  o.yl = static_cast<decltype(o.yl)>(get16(in, obj::yl));
  o.stat = static_cast<decltype(o.stat)>(get16(in, obj::stat));
  o.substat = static_cast<decltype(o.substat)>(get16(in, obj::substat));
  o.statcount = static_cast<decltype(o.statcount)>(get16(in, obj::statcount));
  o.cnt = static_cast<decltype(o.cnt)>(get16(in, obj::cnt));
  o.modflg = static_cast<decltype(o.modflg)>(get16(in, obj::modflg));
  o.extra = static_cast<decltype(o.extra)>(get16(in, obj::extra));
  o.hitdelay = static_cast<decltype(o.hitdelay)>(get16(in, obj::hitdelay));
  return get32(in, obj::text) != 0;
}

// The player record; `Pl` names the unnamed word at offset 36 `unused`.
template <class Pl>
void put_player(Bytes out, const Pl& p) {
  put16(out, pl::level, std::uint16_t(p.level));
  put16(out, pl::health, std::uint16_t(p.health));
  put16(out, pl::numinv, std::uint16_t(p.numinv));
  for (int i = 0; i < kInvSlots; ++i) put16(out, pl::inv + 2 * std::size_t(i), std::uint16_t(p.inv[i]));
  put16(out, pl::unused, std::uint16_t(p.unused));
  put32(out, pl::score, std::uint32_t(p.score));
  put16(out, pl::hurt, std::uint16_t(p.hurt));
  put32(out, pl::entryscore, std::uint32_t(p.entryscore));
  for (std::size_t i = 0; i < kSpareBytes; ++i) put8(out, pl::spare + i, std::uint8_t(p.spare[i]));
}

template <class Pl>
void get_player(ConstBytes in, Pl& p) {
  using S16 = std::int16_t;
  using S32 = std::int32_t;
  p.level = S16(get16(in, pl::level));
  p.health = S16(get16(in, pl::health));
  p.numinv = S16(get16(in, pl::numinv));
  for (int i = 0; i < kInvSlots; ++i) p.inv[i] = S16(get16(in, pl::inv + 2 * std::size_t(i)));
  p.unused = static_cast<decltype(p.unused)>(get16(in, pl::unused));
  p.score = S32(get32(in, pl::score));
  p.hurt = S16(get16(in, pl::hurt));
  p.entryscore = S32(get32(in, pl::entryscore));
  for (std::size_t i = 0; i < kSpareBytes; ++i)
    p.spare[i] = static_cast<std::remove_reference_t<decltype(p.spare[0])>>(get8(in, pl::spare + i));
}

}  // namespace boardfile

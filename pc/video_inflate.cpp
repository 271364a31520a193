// gzip and deflate decoding, enough to read the compressed console fonts.
#include <array>
#include <stdexcept>

#include "pc/font.h"

namespace pc {

namespace {

// Throws, so a decoder can end on it without a return value, as Huffman::decode does.
[[noreturn]] void damaged(const char* what) {
  throw std::runtime_error(std::string("damaged gzip data: ") + what);
}

// Hands out bits from the lowest bit of each byte upwards. buffer_ holds at most one partly used
// byte, and count_ says how many of its bits are left.
class BitReader {
 public:
  explicit BitReader(std::span<const u8> data, size_t pos) : data_(data), pos_(pos) {}
  unsigned bit() {
    if (count_ == 0) {
      if (pos_ >= data_.size()) damaged("unexpected end");
      buffer_ = data_[pos_++];
      count_ = 8;
    }
    unsigned b = buffer_ & 1;
    buffer_ >>= 1;
    --count_;
    return b;
  }
  // The first bit read becomes the lowest: the bits 1, 0, 1, 1 give 13. With n = 0 nothing is read
  // and the result is 0.
  unsigned bits(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v |= bit() << i;
    return v;
  }
  // Drops the rest of the current byte. byte() reads at pos_ and ignores buffer_, so a caller in
  // mid-byte must align first.
  void align() { count_ = 0; }
  u8 byte() {
    if (pos_ >= data_.size()) damaged("unexpected end");
    return data_[pos_++];
  }

 private:
  std::span<const u8> data_;
  size_t pos_;
  unsigned buffer_ = 0;
  int count_ = 0;
};

constexpr int kMaxBits = 15;

// Canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
  std::array<u16, kMaxBits + 1> count{};
  std::vector<u16> symbol;

  // Lengths index count, so they must not exceed kMaxBits. Length 0 marks an unused symbol;
  // clearing count[0] keeps it out of the code. offset tells where each length starts in symbol:
  // lengths {2, 1, 3, 3} give the order 1, 0, 2, 3.
  explicit Huffman(std::span<const u8> lengths) : symbol(lengths.size()) {
    for (u8 len : lengths) ++count[len];
    count[0] = 0;
    std::array<u16, kMaxBits + 2> offset{};
    for (int len = 1; len <= kMaxBits; ++len) offset[len + 1] = u16(offset[len] + count[len]);
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s]) symbol[offset[lengths[s]]++] = u16(s);
  }

  // first is the lowest code of the current length and index the place of its symbol. With lengths
  // {2, 1, 3, 3}, the bits 1, 1, 0 match nothing at lengths 1 and 2; at length 3 code and first
  // are both 6 and index is 2, which gives symbol 2.
  int decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      code |= int(in.bit());
      int n = count[len];
      if (code - n < first) return symbol[size_t(index + code - first)];
      index += n;
      first = (first + n) << 1;
      code <<= 1;
    }
    damaged("bad code");
  }
};

constexpr std::array<u16, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                             15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<u8, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<u16, 30> kDistBase = {1,    2,    3,    4,    5,    7,     9,     13,
                                           17,   25,   33,   49,   65,   97,    129,   193,
                                           257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                           4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<u8, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void inflate_block(BitReader& in, std::vector<u8>& out, const Huffman& lit, const Huffman& dist) {
  for (;;) {
    int sym = lit.decode(in);
    if (sym < 256) {
      out.push_back(u8(sym));
    } else if (sym == 256) {
      return;
    } else {
      // Symbol 266 becomes 9: base 13 and one extra bit, so a length of 13 or 14. The fixed code
      // can also yield 286 and 287, which have no table entry and are refused.
      sym -= 257;
      if (sym >= 29) damaged("bad length");
      size_t len = kLengthBase[size_t(sym)] + in.bits(kLengthExtra[size_t(sym)]);
      int d = dist.decode(in);
      if (d >= 30) damaged("bad distance");
      size_t back = kDistBase[size_t(d)] + in.bits(kDistExtra[size_t(d)]);
      if (back > out.size()) damaged("distance too far");
      // Goes byte by byte because the source may overlap the bytes being added: back = 1 and len =
      // 5 repeats the last byte five times. The source moves along because out grows with each
      // push.
      for (size_t i = 0; i < len; ++i) out.push_back(out[out.size() - back]);
    }
  }
}

void inflate_fixed(BitReader& in, std::vector<u8>& out) {
  static const auto tables = [] {
    std::array<u8, 288> lit{};
    for (int i = 0; i < 288; ++i) lit[size_t(i)] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    std::array<u8, 30> dist;
    // Five bits have 32 patterns for these 30 symbols; the last two match no code and fail in
    // decode.
    dist.fill(5);
    return std::pair{Huffman(lit), Huffman(dist)};
  }();
  inflate_block(in, out, tables.first, tables.second);
}

void inflate_dynamic(BitReader& in, std::vector<u8>& out) {
  static constexpr std::array<u8, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};
  unsigned nlit = in.bits(5) + 257, ndist = in.bits(5) + 1, ncode = in.bits(4) + 4;
  if (nlit > 286 || ndist > 30) damaged("bad counts");
  std::array<u8, 19> code_lengths{};
  // Lengths the block does not send stay 0, which leaves their symbols unused.
  for (unsigned i = 0; i < ncode; ++i) code_lengths[kOrder[i]] = u8(in.bits(3));
  Huffman code(code_lengths);
  std::vector<u8> lengths;
  // Both tables are read as one run, since a repeat may cross from the literal lengths into the
  // distance lengths. The check on repeat makes the loop end at exactly nlit + ndist, which the
  // spans below rely on.
  while (lengths.size() < nlit + ndist) {
    int sym = code.decode(in);
    if (sym < 16) {
      lengths.push_back(u8(sym));
      continue;
    }
    u8 value = 0;
    unsigned repeat;
    if (sym == 16) {
      if (lengths.empty()) damaged("repeat with no length");
      value = lengths.back();
      repeat = 3 + in.bits(2);
    } else if (sym == 17) {
      repeat = 3 + in.bits(3);
    } else {
      repeat = 11 + in.bits(7);
    }
    if (lengths.size() + repeat > nlit + ndist) damaged("too many lengths");
    lengths.insert(lengths.end(), repeat, value);
  }
  std::span<const u8> all(lengths);
  Huffman lit(all.first(nlit));
  Huffman dist(all.subspan(nlit));
  inflate_block(in, out, lit, dist);
}

}  // namespace

std::vector<u8> gunzip(std::span<const u8> file) {
  // 18 bytes are the fixed 10-byte header and the 8-byte trailer, the least a gzip file can have.
  if (file.size() < 18 || file[0] != 0x1F || file[1] != 0x8B || file[2] != 8) damaged("header");
  u8 flags = file[3];
  size_t pos = 10;
  auto need = [&](size_t n) {
    if (pos + n > file.size()) damaged("header");
  };
  if (flags & 0x04) {
    need(2);
    pos += 2 + size_t(file[pos] | (file[pos + 1] << 8));
  }
  for (u8 text_field : {u8(0x08), u8(0x10)}) {
    if (!(flags & text_field)) continue;
    while (true) {
      need(1);
      if (file[pos++] == 0) break;
    }
  }
  if (flags & 0x02) pos += 2;
  // Catches a skip above that moved pos past the end of the file.
  need(0);

  BitReader in(file, pos);
  // Shared by all blocks, because a distance may reach back into the output of an earlier block.
  std::vector<u8> out;
  bool last = false;
  while (!last) {
    last = in.bit();
    unsigned type = in.bits(2);
    if (type == 0) {
      // A stored block starts on a byte boundary with its length and the complement of that
      // length, low bytes first.
      in.align();
      unsigned len = in.byte();
      len |= unsigned(in.byte()) << 8;
      unsigned nlen = in.byte();
      nlen |= unsigned(in.byte()) << 8;
      if ((len ^ 0xFFFF) != nlen) damaged("stored length");
      for (unsigned i = 0; i < len; ++i) out.push_back(in.byte());
    } else if (type == 1) {
      inflate_fixed(in, out);
    } else if (type == 2) {
      inflate_dynamic(in, out);
    } else {
      damaged("block type");
    }
  }
  return out;
}

}  // namespace pc

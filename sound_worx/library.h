// The sound-and-text library file (".vcl", little-endian) and the voice block built in memory
// for a sample. Read by the sound back-ends, written by tools/mksound.
//
// Header of 640 bytes: 50 s32 sample positions, 50 s16 sample lengths (0: no sample), 50 s16
// sample rates (stored, not used), 40 s32 text positions, 40 s16 text lengths (0: no text).
// Then the 128 speaker sequences in order: u16 length L and L bytes (L = 0: none). Samples are
// raw unsigned 8-bit mono bytes; texts are in the text message format without a final NUL.
#pragma once
#include <array>
#include <span>

#include "game/defs.h"

namespace rysa::vcl {

inline constexpr int kSamples = 50;
inline constexpr int kTexts = 40;
inline constexpr int kSequences = 128;
inline constexpr int kHeaderBytes = 640;
// Samples play at 6250 a second: time constant 96, 1000000 / (256 - 96).
inline constexpr int kSampleRate = 6250;
inline constexpr u8 kTimeConstant = 0x60;

struct Header {
  std::array<s32, kSamples> vocposn{};
  std::array<s16, kSamples> voclen{};
  std::array<s16, kSamples> vocrate{};
  std::array<s32, kTexts> textposn{};
  std::array<s16, kTexts> textlen{};
};

inline s16 get16(std::span<const u8> b, std::size_t at) { return s16(u16(b[at] | b[at + 1] << 8)); }
inline s32 get32(std::span<const u8> b, std::size_t at) {
  return s32(u32(u16(get16(b, at))) | u32(u16(get16(b, at + 2))) << 16);
}
inline void put16(std::span<u8> b, std::size_t at, s16 v) {
  b[at] = u8(u16(v));
  b[at + 1] = u8(u16(v) >> 8);
}
inline void put32(std::span<u8> b, std::size_t at, s32 v) {
  put16(b, at, s16(u32(v)));
  put16(b, at + 2, s16(u32(v) >> 16));
}

inline Header parse_header(std::span<const u8, kHeaderBytes> in) {
  Header h;
  for (std::size_t n = 0; n < kSamples; ++n) {
    h.vocposn[n] = get32(in, 4 * n);
    h.voclen[n] = get16(in, 200 + 2 * n);
    h.vocrate[n] = get16(in, 300 + 2 * n);
  }
  for (std::size_t n = 0; n < kTexts; ++n) {
    h.textposn[n] = get32(in, 400 + 4 * n);
    h.textlen[n] = get16(in, 560 + 2 * n);
  }
  return h;
}

inline void write_header(const Header& h, std::span<u8, kHeaderBytes> out) {
  for (std::size_t n = 0; n < kSamples; ++n) {
    put32(out, 4 * n, h.vocposn[n]);
    put16(out, 200 + 2 * n, h.voclen[n]);
    put16(out, 300 + 2 * n, h.vocrate[n]);
  }
  for (std::size_t n = 0; n < kTexts; ++n) {
    put32(out, 400 + 4 * n, h.textposn[n]);
    put16(out, 560 + 2 * n, h.textlen[n]);
  }
}

// Voice block template (Creative Voice File 1.10): signature, offset of the first block,
// version, check word, then one sound-data block whose length (bytes 27 to 29) and time
// constant (byte 30) are filled in per sample; the sample's bytes follow from byte 32.
inline constexpr int kVocHeaderBytes = 32;
inline constexpr std::array<u8, kVocHeaderBytes> vochdr = {
    'C', 'r', 'e', 'a', 't', 'i', 'v', 'e', ' ', 'V', 'o', 'i', 'c', 'e', ' ', 'F',
    'i', 'l', 'e', 0x1A, 0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

}  // namespace rysa::vcl

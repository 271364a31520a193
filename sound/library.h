// The sound-and-text library file (".vcl", little-endian): its layout, read by both sound
// back-ends (sound/library_file.h) and written by tools/mksound.
//
// Header of 640 bytes: 50 s32 sample positions, 50 s16 sample lengths (0: no sample), 50 s16
// sample rates (stored, not used), 40 s32 text positions, 40 s16 text lengths (0: no text).
// Then the 128 speaker sequences in order: u16 length L and L bytes (L = 0: none). Samples are
// raw unsigned 8-bit mono bytes; texts are in the text message format without a final NUL.
#pragma once
#include <array>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/defs.h"

namespace rysa::vcl {

inline constexpr int kSamples = 50;
inline constexpr int kTexts = 40;
inline constexpr int kSequences = 128;
inline constexpr int kHeaderBytes = 640;
// Bytes of the length in front of each speaker sequence.
inline constexpr int kSequenceLengthBytes = 2;
// Samples play at 6250 a second: time constant 96, 1000000 / (256 - 96).
inline constexpr int kSampleRate = 6250;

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

// What a library holds, by number: samples, speaker sequences and texts.
struct Contents {
  std::map<int, std::vector<u8>> samples;
  std::map<int, std::vector<u8>> sequences;
  std::map<int, std::string> texts;
};

// The library file: header, the 128 sequences, then the samples and the texts in number order.
// A text too long for its length field throws std::runtime_error.
inline std::vector<u8> write_library(const Contents& c) {
  std::vector<u8> out(kHeaderBytes, 0);
  Header h;
  h.vocposn.fill(-1);
  for (int n = 0; n < kSequences; ++n) {
    const auto it = c.sequences.find(n);
    const std::size_t len = it == c.sequences.end() ? 0 : it->second.size();
    out.push_back(u8(len));
    out.push_back(u8(len >> 8));
    if (len) out.insert(out.end(), it->second.begin(), it->second.end());
  }
  for (const auto& [n, bytes] : c.samples) {
    h.vocposn.at(std::size_t(n)) = s32(out.size());
    h.voclen.at(std::size_t(n)) = s16(bytes.size());
    h.vocrate.at(std::size_t(n)) = kSampleRate;
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  for (const auto& [n, text] : c.texts) {
    if (text.size() > 32767) throw std::runtime_error("text " + std::to_string(n) + " is too long");
    h.textposn.at(std::size_t(n)) = s32(out.size());
    h.textlen.at(std::size_t(n)) = s16(text.size());
    out.insert(out.end(), text.begin(), text.end());
  }
  write_header(h, std::span<u8, kHeaderBytes>(out.data(), kHeaderBytes));
  return out;
}

}  // namespace rysa::vcl

/*
 * Saves and loads sound samples as WAV files with one fixed 44-byte header. Both directions build
 * or parse the whole file in memory through little-endian helpers, so the result does not depend
 * on the byte order of the machine. The reader looks for fields only at the offsets the writer
 * uses, so a valid WAV with extra chunks before the data is refused.
 */
#include "host/wav_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "pc/types.h"

namespace host {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;

void put16(std::vector<char>& out, std::uint32_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}

void put32(std::vector<char>& out, std::uint32_t v) {
  // Low half first: 0x12345678 is stored as 78 56 34 12.
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void put_tag(std::vector<char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

std::uint32_t get16(const std::vector<char>& in, size_t at) {
  // The cast to an unsigned byte stops a negative char from spreading ones into the upper bits.
  return std::uint32_t(std::uint8_t(in.at(at))) | std::uint32_t(std::uint8_t(in.at(at + 1))) << 8;
}

std::uint32_t get32(const std::vector<char>& in, size_t at) { return get16(in, at) | get16(in, at + 2) << 16; }

bool tag_at(const std::vector<char>& in, size_t at, std::string_view tag) {
  return in.size() >= at + 4 && std::string_view(in.data() + at, 4) == tag;
}

}  // namespace

void write_wav(const std::filesystem::path& path, std::span<const std::int16_t> samples) {
  const std::uint32_t data_bytes = std::uint32_t(samples.size() * 2);
  std::vector<char> out;
  out.reserve(kHeaderBytes + data_bytes);
  put_tag(out, "RIFF");
  // The RIFF size leaves out the tag and the size field itself: 100 samples give 36 + 200 = 236.
  put32(out, kHeaderBytes - 8 + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);                     // format chunk size
  put16(out, 1);                      // PCM
  put16(out, 1);                      // mono
  put32(out, pc::kAudioRate);         // samples a second
  put32(out, pc::kAudioRate * 2);     // bytes a second
  put16(out, 2);                      // bytes a sample frame
  put16(out, 16);                     // bits a sample
  put_tag(out, "data");
  put32(out, data_bytes);
  for (std::int16_t s : samples) put16(out, std::uint16_t(s));

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), std::streamsize(out.size()));
  // Closing flushes the buffer, so a late write error still shows in the test below.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::int16_t> read_wav(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  std::vector<char> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The tag tests come first and prove at least 40 bytes are present before the numeric fields are
  // read.
  if (!tag_at(in, 0, "RIFF") || !tag_at(in, 8, "WAVE") || !tag_at(in, 12, "fmt ") ||
      !tag_at(in, 36, "data") || get16(in, 20) != 1 || get16(in, 22) != 1 ||
      get32(in, 24) != std::uint32_t(pc::kAudioRate) || get16(in, 34) != 16)
    throw std::runtime_error(path.string() + " is not 16-bit mono PCM at the audio rate");
  std::uint32_t bytes = get32(in, 40);
  if (in.size() < kHeaderBytes + size_t(bytes)) throw std::runtime_error(path.string() + " is cut short");
  // An odd byte at the end is dropped.
  std::vector<std::int16_t> samples(bytes / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t(get16(in, kHeaderBytes + 2 * i));
  return samples;
}

}  // namespace host

// WAV files of the mixed audio: 16-bit mono PCM at pc::kAudioRate.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace host {

// Writes the samples; throws std::runtime_error if the file cannot be written.
void write_wav(const std::filesystem::path& path, std::span<const std::int16_t> samples);
// Reads the samples of a file write_wav wrote; throws std::runtime_error on another layout.
std::vector<std::int16_t> read_wav(const std::filesystem::path& path);

}  // namespace host

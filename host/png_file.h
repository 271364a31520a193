// PNG files of frames (8-bit RGB, no time stamp, so equal frames give equal files).
#pragma once
#include <filesystem>

#include "pc/frame.h"

namespace host {

// Writes the frame; throws std::runtime_error if the file cannot be written.
void write_png(const std::filesystem::path& path, const pc::Frame& frame);
// Reads an RGB or RGBA PNG back as a frame (alpha dropped); throws std::runtime_error.
pc::Frame read_png(const std::filesystem::path& path);

}  // namespace host

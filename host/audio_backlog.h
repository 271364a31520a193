// The window's sound queue: samples wait in it a fixed backlog beyond the virtual time the wall
// clock has reached, so the sound keeps its place against the picture.
#pragma once
#include <cstddef>
#include <cstdint>

namespace host {

// The device takes samples in blocks of this many; the queue is kept this many samples
// beyond virtual time, refilled with silence below the low mark, and cut back to its level
// once it is more than a slack above it.
constexpr std::uint32_t kAudioBlock = 1024;
constexpr std::uint32_t kAudioTarget = 2 * kAudioBlock;
constexpr std::uint32_t kAudioLow = kAudioBlock / 2;
constexpr std::uint32_t kAudioSlack = 2 * kAudioBlock;

// What to queue with `count` new samples: silence before them, and how many of their first
// ones to leave out.
struct BacklogStep {
  std::uint32_t silence = 0;
  std::size_t skip = 0;
  bool operator==(const BacklogStep&) const = default;
};

// `queued`: samples waiting in the device's queue; `ahead`: samples virtual time is ahead of
// the wall clock. Below the low mark (starting, after silence, a stall) the queue is filled
// up to its level with silence; more than the slack above it (a clock that jumped, a device
// slower than the wall clock), new samples are left out until it is back at its level.
BacklogStep backlog_step(std::uint32_t queued, std::uint32_t ahead, std::size_t count);

}  // namespace host

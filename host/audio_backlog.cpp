/*
 * Computes the correction from its arguments alone, keeping no state between calls.
 */
#include "host/audio_backlog.h"

#include <algorithm>

namespace host {

BacklogStep backlog_step(std::uint32_t queued, std::uint32_t ahead, std::size_t count) {
  const std::uint64_t level = std::uint64_t(kAudioTarget) + ahead;
  BacklogStep step;
  if (queued < kAudioLow) {
    step.silence = std::uint32_t(level - queued);
  } else if (queued > level + kAudioSlack) {
    // With queued 5000, ahead 0 and count 1024, the excess is 2952, so all 1024 are skipped.
    step.skip = std::size_t(std::min<std::uint64_t>(count, queued - level));
  }
  return step;
}

}  // namespace host

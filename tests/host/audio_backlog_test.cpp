#include "host/audio_backlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace host {
namespace {

TEST(AudioBacklog, StepsByQueueAndClock) {
  struct Case {
    std::uint32_t queued, ahead;
    std::size_t count;
    BacklogStep step;
  };
  const Case cases[] = {
      {0, 0, 220, {kAudioTarget, 0}},                                      // starting
      {0, 300, 220, {kAudioTarget + 300, 0}},                              // virtual time ahead
      {kAudioLow - 1, 0, 220, {kAudioTarget - kAudioLow + 1, 0}},          // after a stall
      {kAudioLow, 0, 220, {0, 0}},
      {kAudioTarget, 0, 220, {0, 0}},
      {kAudioTarget + kAudioSlack, 0, 220, {0, 0}},                        // at the slack
      {kAudioTarget + kAudioSlack + 1, 0, 220, {0, 220}},                  // above it
      {kAudioTarget + kAudioSlack + 1, 0, 5000, {0, kAudioSlack + 1}},     // back to the level
      {kAudioTarget + kAudioSlack + 1, 500, 220, {0, 0}},                  // ahead: not above
      {kAudioTarget + kAudioSlack + 501, 500, 5000, {0, kAudioSlack + 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backlog_step(c.queued, c.ahead, c.count), c.step) << c.queued << " queued, " << c.ahead << " ahead";
  }
}

// A device that plays a little slower than the wall clock, and virtual time that jumps
// forward now and then (each jump leaves its samples queued): the sound may lag the picture
// by no more than the level, the slack and one push, however long it runs.
TEST(AudioBacklog, LagStaysBoundedWithASlowDeviceAndClockJumps) {
  constexpr std::uint32_t kPush = 220;
  std::uint64_t queued = 0;
  std::uint64_t played = 0;  // device samples, a thousandth slower than the wall clock
  std::uint64_t most = 0;
  for (std::uint64_t wall = 0; wall < 44100ull * 600; wall += kPush) {
    const std::uint64_t due = wall * 999 / 1000 / kAudioBlock * kAudioBlock;
    queued -= std::min(queued, due - played);
    played = due;
    std::uint32_t count = kPush;
    if (wall % (44100 * 2) < kPush) count += 800;  // a jump of 800 samples every 2 s
    const BacklogStep step = backlog_step(std::uint32_t(queued), 0, count);
    queued += step.silence + (count - step.skip);
    most = std::max(most, queued);
  }
  EXPECT_LE(most, kAudioTarget + kAudioSlack + kPush + 800);
}

}  // namespace
}  // namespace host

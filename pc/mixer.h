// Mixes the sound devices into one 16-bit mono stream at kAudioRate, by virtual time.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pc/scheduler.h"
#include "pc/types.h"

namespace pc {

class Machine;

// Output sample k covers virtual time [sample_start(k), sample_start(k + 1)): the exact
// k * kPitHz / kAudioRate rounded down, without drift however long the machine runs.
constexpr Ticks sample_start(std::uint64_t k) {
  return (k / kAudioRate) * kPitHz + (k % kAudioRate) * kPitHz / kAudioRate;
}

// Samples that are finished at virtual time t (they end at or before t).
constexpr std::uint64_t samples_complete(Ticks t) {
  std::uint64_t n = (t / kPitHz) * kAudioRate + (t % kPitHz) * kAudioRate / kPitHz;
  while (sample_start(n + 1) <= t) ++n;
  return n;
}

// The first sample that starts at or after t: where a register write at t takes effect.
constexpr std::uint64_t first_sample_from(Ticks t) {
  std::uint64_t n = samples_complete(t);
  return sample_start(n) == t ? n : n + 1;
}

// The mixed stream's sources add their output, sample by sample, into a buffer of these.
using MixBuffer = std::span<std::int32_t>;

class Mixer {
 public:
  // How often finished samples go to the host.
  static constexpr Ticks kPushPeriod = kPitHz / 200;

  explicit Mixer(Machine& m);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Renders every sample finished by now and hands them to the host.
  void flush();
  // Samples rendered so far (the index of the next one).
  std::uint64_t samples_out() const { return next_sample_; }

 private:
  void schedule_push();
  void render(std::uint64_t count);

  Machine& m_;
  std::uint64_t next_sample_ = 0;
  Scheduler::EventId push_event_ = 0;
  bool flushing_ = false;
  std::vector<std::int32_t> sum_;
  std::vector<std::int16_t> out_;
};

}  // namespace pc

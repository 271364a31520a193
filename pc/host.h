// What the emulated PC needs from the outside world.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/types.h"

namespace pc {

class Machine;

class Host {
 public:
  virtual ~Host() = default;
  // How often sync() is called, in virtual time; 0: never. Asked when the host is plugged in.
  virtual Ticks sync_period() const { return 0; }
  // Called every sync_period(): pace against the wall clock, feed input.
  virtual void sync(Machine&) {}
  // Whether the host uses the audio stream at all; without it the mixer renders nothing.
  // Asked when the machine starts; the answer must not change while it runs.
  virtual bool wants_audio() const { return true; }
  // Called at the start of every vertical retrace; the adapter's frame can be taken now.
  virtual void retrace(Machine&) {}
  // Mixed mono audio at kAudioRate, in order, as virtual time passes.
  virtual void audio(std::span<const std::int16_t>) {}
  // In place of audio(): this many samples of silence, every sound device at rest.
  virtual void silence(std::size_t samples) {
    const std::vector<std::int16_t> zeros(samples, 0);
    audio(zeros);
  }
};

}  // namespace pc

// What the emulated PC needs from the outside world.
#pragma once
#include <span>

#include "pc/types.h"

namespace pc {

class Machine;

class Host {
 public:
  virtual ~Host() = default;
  // Called about once a millisecond of virtual time: pace against the wall clock, feed input.
  virtual void sync(Machine&) {}
  // Called at the start of every vertical retrace; the adapter's frame can be taken now.
  virtual void retrace(Machine&) {}
  // Mixed mono audio at kAudioRate, in order, as virtual time passes.
  virtual void audio(std::span<const std::int16_t>) {}
};

}  // namespace pc

// PC speaker: a square wave from timer channel 2 and port 61h.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/mixer.h"
#include "pc/pit.h"
#include "pc/types.h"

namespace pc {

class Machine;

class Speaker {
 public:
  // Output swing between the cone in and out, before the coupling filter.
  static constexpr int kAmplitude = 12000;

  explicit Speaker(Machine& m);
  // The timer's channel 2 or the bits of port 61h changed at virtual time `now`.
  void drive_changed(Ticks now);
  // Records a new drive from `now` on; drive_changed reads it from the timer.
  void set_drive(Ticks now, const Pit::SpeakerDrive& drive);

  // Clocks in [a, b) during which the cone is out under drive d.
  static Ticks high_ticks(const Pit::SpeakerDrive& d, Ticks a, Ticks b);

  // Adds the speaker's output for samples first, first + 1, ... to out; false when it added
  // nothing (the cone held still and the coupling had settled).
  bool render(std::uint64_t first, MixBuffer out);
  // Takes in the changes that fall before sample `end` without rendering anything.
  void skip(std::uint64_t end);

 private:
  struct Change {
    Ticks when;
    Pit::SpeakerDrive drive;
  };

  static double still_level(const Pit::SpeakerDrive& d);
  // True when samples up to `end` come out as zeros; they are then taken as rendered.
  bool rest_until(std::uint64_t end);

  Machine& m_;
  Pit::SpeakerDrive drive_{};     // the drive at the end of what has been rendered
  std::vector<Change> pending_;   // changes not rendered yet, in time order
  // One-pole high-pass: the coupling that keeps a held level from sounding as an offset.
  double last_in_ = 0;
  double last_out_ = 0;
};

}  // namespace pc

#include "pc/speaker.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc {

namespace {

// Pole of the coupling high-pass: about 7 Hz at kAudioRate.
constexpr double kCouplingPole = 0.999;

// Clocks of [0, x) that timer output 2 is high, x counted from the start of the count.
Ticks out2_high_until(u8 mode, Ticks n, Ticks x) {
  switch (mode) {
    case 0:
    case 1:  // low while counting, high from terminal count on
      return x > n ? x - n : 0;
    case 2: {  // low for the last clock of every period
      if (n < 2) return x;
      return (x / n) * (n - 1) + std::min(x % n, n - 1);
    }
    case 3: {  // high for the first half (rounded up), low for the rest
      Ticks high = (n + 1) / 2;
      return (x / n) * high + std::min(x % n, high);
    }
    default:  // 4, 5: one low clock at terminal count
      return x <= n ? x : x - 1;
  }
}

}  // namespace

Speaker::Speaker(Machine& m) : m_(m) {}

void Speaker::drive_changed(Ticks now) { set_drive(now, m_.pit().speaker_drive()); }

void Speaker::set_drive(Ticks now, const Pit::SpeakerDrive& drive) {
  if (!pending_.empty() && pending_.back().when > now) now = pending_.back().when;
  pending_.push_back(Change{now, drive});
}

Ticks Speaker::high_ticks(const Pit::SpeakerDrive& d, Ticks a, Ticks b) {
  if (b <= a || !d.data) return 0;
  // With the gate off the counter holds its output high: the data bit alone moves the cone.
  if (!d.gate) return b - a;
  Ticks n = d.count == 0 ? 65536 : d.count;
  u8 mode = d.mode > 5 ? u8(d.mode & 3) : d.mode;
  // Before the count starts the output is high, except in the one-shot modes.
  Ticks before = 0;
  if (a < d.start) {
    Ticks end = std::min(b, d.start);
    before = (mode == 0 || mode == 1) ? 0 : end - a;
    a = end;
    if (a == b) return before;
  }
  return before + out2_high_until(mode, n, b - d.start) - out2_high_until(mode, n, a - d.start);
}

// The cone stands still when the data bit is off, or on with the gate off: the level it holds
// then, or -1 when it moves.
double Speaker::still_level(const Pit::SpeakerDrive& d) {
  if (!d.data) return 0;
  if (!d.gate) return kAmplitude;
  return -1;
}

// Settled on a level that holds up to `end`, the coupling passes nothing: the changes in
// between are taken in, and the samples are zeros.
bool Speaker::rest_until(std::uint64_t end) {
  if (last_out_ != 0 || still_level(drive_) != last_in_) return false;
  const Ticks limit = sample_start(end);
  std::size_t next = 0;
  for (; next < pending_.size() && pending_[next].when < limit; ++next) {
    if (still_level(pending_[next].drive) != last_in_) return false;
  }
  if (next > 0) drive_ = pending_[next - 1].drive;
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(next));
  return true;
}

bool Speaker::render(std::uint64_t first, MixBuffer out) {
  if (rest_until(first + out.size())) return false;
  std::size_t next = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    Ticks a = sample_start(first + i);
    Ticks b = sample_start(first + i + 1);
    Ticks high = 0;
    Ticks pos = a;
    while (next < pending_.size() && pending_[next].when < b) {
      Ticks at = std::max(pending_[next].when, pos);
      high += high_ticks(drive_, pos, at);
      drive_ = pending_[next].drive;
      pos = at;
      ++next;
    }
    high += high_ticks(drive_, pos, b);
    double in = double(kAmplitude) * double(high) / double(b - a);
    last_out_ = in - last_in_ + kCouplingPole * last_out_;
    if (last_out_ > -1e-3 && last_out_ < 1e-3) last_out_ = 0;  // settled: no denormals
    last_in_ = in;
    out[i] += std::int32_t(last_out_ >= 0 ? last_out_ + 0.5 : last_out_ - 0.5);
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(next));
  return true;
}

void Speaker::skip(std::uint64_t end) {
  const Ticks limit = sample_start(end);
  std::size_t next = 0;
  for (; next < pending_.size() && pending_[next].when < limit; ++next) drive_ = pending_[next].drive;
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(next));
}

}  // namespace pc

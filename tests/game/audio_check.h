// Measures of a recorded program run's sound.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pc/types.h"

namespace rysa::test {

// The RMS of the samples from from_s to to_s seconds about their own mean: a level that is
// held still (a sound card's output left at one value) counts as silence; music does not.
inline double moving_rms(const std::vector<std::int16_t>& w, double from_s, double to_s) {
  const std::size_t a = std::size_t(from_s * pc::kAudioRate);
  const std::size_t b = std::min(w.size(), std::size_t(to_s * pc::kAudioRate));
  if (b <= a) return 0;
  double mean = 0;
  for (std::size_t i = a; i < b; ++i) mean += w[i];
  mean /= double(b - a);
  double s = 0;
  for (std::size_t i = a; i < b; ++i) s += (w[i] - mean) * (w[i] - mean);
  return std::sqrt(s / double(b - a));
}

}  // namespace rysa::test

/*
 * Layer lines of text become Layer records here, and a list of those records becomes the bytes of
 * one sample. parse_layer checks a whole line and throws with its source position, so synthesise
 * can divide by a layer's first frequency without testing it. synthesise adds the layers into a
 * buffer of doubles, and only then limits, fades and rounds the sum. Nothing is kept between
 * calls: the same layers and seed give the same bytes.
 */
#include "tools/mksound_synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

#include "sound/library.h"

namespace mksound {

namespace {

constexpr double kRate = rysa::vcl::kSampleRate;
constexpr double kPi = 3.14159265358979323846;
// A sample must fit a cache slot of the WORX build.
constexpr std::size_t kMaxBytes = 6112;
// Every sample fades in from and out to the silence level 80h over its first and last 4 ms:
// a player that holds the last byte until the next sample then holds silence.
constexpr double kEdgeMs = 4;

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

// stod stops at the first character it cannot use, so the count it used is compared with the
// length: 5ms is refused. The negated comparison also refuses NaN, which v < 0 would let through.
double value(const std::string& s, const std::string& where) {
  std::size_t used = 0;
  double v = 0;
  try {
    v = std::stod(s, &used);
  } catch (const std::exception&) {
    fail(where, "not a number: " + s);
  }
  if (used != s.size() || !(v >= 0)) fail(where, "not a number of 0 or more: " + s);
  return v;
}

// "A" or "A>B".
void range(const std::string& s, const std::string& where, double& a, double& b) {
  const std::size_t arrow = s.find('>');
  a = value(s.substr(0, arrow), where);
  b = arrow == std::string::npos ? a : value(s.substr(arrow + 1), where);
}

}  // namespace

Layer parse_layer(const std::string& line, const std::string& where) {
  static const std::map<std::string, Wave> waves = {{"square", Wave::Square},
                                                    {"sine", Wave::Sine},
                                                    {"triangle", Wave::Triangle},
                                                    {"saw", Wave::Saw},
                                                    {"noise", Wave::Noise}};
  std::istringstream in(line);
  std::string w;
  in >> w;
  if (!waves.count(w)) fail(where, "not a wave: " + w);
  Layer l;
  l.wave = waves.at(w);
  // Zero is a legal length and volume, so presence is tracked apart from the values.
  bool has_for = false, has_freq = false, has_vol = false;
  auto next = [&](const std::string& after) {
    std::string v;
    if (!(in >> v)) fail(where, after + " needs a value");
    return v;
  };
  for (std::string key; in >> key;) {
    if (key == "at") {
      l.at_ms = value(next(key), where);
    } else if (key == "for") {
      l.for_ms = value(next(key), where);
      has_for = true;
    } else if (key == "freq") {
      range(next(key), where, l.f1, l.f2);
      has_freq = true;
    } else if (key == "vol") {
      range(next(key), where, l.v1, l.v2);
      has_vol = true;
    } else if (key == "fast") {
      l.fast = true;
    } else if (key == "vib") {
      l.vib_rate = value(next(key), where);
      l.vib_depth = value(next(key), where);
    } else if (key == "attack") {
      l.attack_ms = value(next(key), where);
    } else {
      fail(where, "not understood: " + key);
    }
  }
  if (!has_for || !has_freq || !has_vol) fail(where, "a layer needs for, freq and vol");
  if (l.f1 <= 0 || l.f2 <= 0) fail(where, "a frequency must be above 0");
  if (l.v1 > 1 || l.v2 > 1) fail(where, "a volume is at most 1");
  return l;
}

std::vector<std::uint8_t> synthesise(const std::vector<Layer>& layers, unsigned seed) {
  double end_ms = 0;
  for (const Layer& l : layers) end_ms = std::max(end_ms, l.at_ms + l.for_ms);
  const std::size_t count = std::size_t(std::lround(end_ms * kRate / 1000));
  if (count == 0) throw std::runtime_error("a sample of no length");
  if (count > kMaxBytes)
    throw std::runtime_error("a sample of " + std::to_string(count) + " bytes; at most 6112 fit");
  std::vector<double> mix(count, 0.0);
  std::uint32_t state = 0x9E3779B9u ^ (seed * 2654435761u);
  // Scales the top 24 bits of the state to -1 up to, but not including, 1. All layers draw from
  // one state, tones included, so adding a layer changes the noise of those after it.
  auto random = [&]() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24) * 2 - 1;
  };
  for (const Layer& l : layers) {
    const std::size_t first = std::size_t(std::lround(l.at_ms * kRate / 1000));
    const std::size_t n = std::size_t(std::lround(l.for_ms * kRate / 1000));
    double phase = 0, held = random();
    // Start and length are rounded separately and can pass the rounded end: at 0.1 for 0.1 alone
    // gives first 1, n 1 and count 1, so the second test drops that step.
    for (std::size_t i = 0; i < n && first + i < count; ++i) {
      const double u = double(i) / double(n);
      const double t = double(i) / kRate;
      // Equal times multiply the frequency equally: 200>800 is at 400 halfway, not 500.
      double f = l.f1 * std::pow(l.f2 / l.f1, u);
      if (l.vib_depth > 0) f *= 1 + l.vib_depth * std::sin(2 * kPi * l.vib_rate * t);
      // Halfway through 1>0 the fast curve is at 0.25, the straight one at 0.5.
      double v = l.fast ? l.v2 + (l.v1 - l.v2) * (1 - u) * (1 - u) : l.v1 + (l.v2 - l.v1) * u;
      const double attack = l.attack_ms * kRate / 1000;
      if (attack > 0 && double(i) < attack) v *= double(i) / attack;
      const double before = phase;
      phase += f / kRate;
      phase -= std::floor(phase);
      double s = 0;
      switch (l.wave) {
        case Wave::Square: s = phase < 0.5 ? 1 : -1; break;
        case Wave::Sine: s = std::sin(2 * kPi * phase); break;
        case Wave::Triangle: s = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
        case Wave::Saw: s = 2 * phase - 1; break;
        case Wave::Noise:
          // A wrapped phase is smaller than before and calls for a new level. From kRate up a step
          // spans a full cycle, so the phase may not shrink and each step draws.
          if (phase < before || f >= kRate) held = random();
          s = held;
          break;
      }
      mix[first + i] += s * v;
    }
  }
  const double edge = std::max(1.0, kEdgeMs * kRate / 1000);
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double from_edge = double(std::min(i, count - 1 - i));
    // Overlapping layers can sum past 1, hence the clamp. The edges are 25 steps long, so a sample
    // of 11 steps peaks at 5/25 of its level.
    const double x = std::clamp(mix[i], -1.0, 1.0) * std::min(1.0, from_edge / edge);
    out[i] = std::uint8_t(std::lround(128 + 127 * x));
  }
  return out;
}

}  // namespace mksound

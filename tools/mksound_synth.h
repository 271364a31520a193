// Sample synthesis for mksound: layers of tones and noise with glides and envelopes, mixed into
// unsigned 8-bit bytes at the library's 6250 samples a second.
//
// A layer line:  WAVE [at MS] for MS freq F[>F2] vol V[>V2] [fast] [vib RATE DEPTH] [attack MS]
//   WAVE    square, sine, triangle, saw or noise (for noise, freq is how often a new random
//           level is drawn: low values rumble, high values hiss)
//   at/for  when the layer starts and how long it lasts, in milliseconds
//   freq    in Hz, gliding evenly in pitch from F to F2
//   vol     0 to 1, moving straight from V to V2 ("fast": falling away quickly at first)
//   vib     a vibrato of RATE Hz swinging the pitch by DEPTH (0.05: 5 per cent)
//   attack  a fade-in at the start (default 2 ms), against clicks
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mksound {

enum class Wave { Square, Sine, Triangle, Saw, Noise };

struct Layer {
  Wave wave = Wave::Square;
  double at_ms = 0, for_ms = 0;
  double f1 = 0, f2 = 0;
  double v1 = 0, v2 = 0;
  bool fast = false;
  double vib_rate = 0, vib_depth = 0;
  double attack_ms = 2;
};

Layer parse_layer(const std::string& line, const std::string& where);
// The mixed bytes; `seed` makes each sample's noise its own.
std::vector<std::uint8_t> synthesise(const std::vector<Layer>& layers, unsigned seed);

}  // namespace mksound

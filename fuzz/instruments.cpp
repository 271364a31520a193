// Instrument tables (the WORX build reads its table from a file): the speaker effects started
// with the volume's library, every instrument played at low, middle and high notes and at
// short and long durations, the library's sequences played, and everything given back.
#include <array>

#include "fuzz/target.h"
#include "game/sound.h"
#include "shell/rvol.h"
#include "sound_worx/music.h"

namespace rysa::fuzz {
namespace {

constexpr pc::Ticks kPlayTicks = pc::kPitHz / 500;

void setup() {}

void input(Bytes bytes) {
  put_file("audio.kva", bytes);
  start_sound(false, xvocfile);
  for (int k = 0; k < sounds::kInstruments; ++k) {
    const std::array<u8, 9> sequence = {sounds::kInstrumentSwitch, u8(k), 0x80, 1, 40, 0x7F, 127, 0, 0};
    soundadd(s16(k + 1), sequence);
    check(soundlen <= kQueueEntries, "the speaker queue overflowed");
    machine().idle(kPlayTicks);
  }
  for (s16 n = 0; n < vcl::kSequences; ++n) {
    snd_play(s16(100 + n), n);
    machine().idle(kPlayTicks);
  }
  stop_sound();
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)

// Sound-and-text libraries, in the build this target is linked with: started with digital sound
// or with speaker effects (the input's length picks), every sample or sequence played for a
// moment, every text fetched, and everything given back at the end.
#include "fuzz/target.h"
#include "game/sound.h"
#include "pc/dos.h"

namespace rysa::fuzz {
namespace {

constexpr int kSounds = 128;
constexpr int kTexts = 40;
// Long enough for a few timer ticks of either routine.
constexpr pc::Ticks kPlayTicks = pc::kPitHz / 500;

void setup() {}

void input(Bytes bytes) {
  put_file("fuzz.vcl", bytes);
  start_sound(bytes.size() % 2 != 0, "fuzz.vcl");
  // Out-of-range numbers come from board data and the sound test too.
  for (s16 n = -1; n <= kTexts; ++n) {
    text_get(n);
    check(textmsg == nullptr || (textmsglen > 0 && blocks_held().contains(textmsg)),
          "a fetched text is not a block of its length");
    pc::dos_free(textmsg);
    textmsg = nullptr;
  }
  for (s16 n = -1; n <= kSounds; ++n) {
    snd_play(s16(n + 1), n);
    machine().idle(kPlayTicks);
  }
  stop_sound();
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)

// Songs on their own, as the machine's song player reads them: the header and music data
// checked, a song taken played tick by tick through its end and into its repeat.
#include "fuzz/target.h"
#include "pc/cmf.h"

namespace rysa::fuzz {
namespace {

constexpr int kMaxTicks = 4000;

void setup() {}

void input(Bytes bytes) {
  pc::CmfSong song(machine());
  const bool taken = song.load(bytes);
  const std::optional<pc::CmfHeader> header = pc::cmf_header(bytes);
  check(taken == (header && pc::cmf_events(bytes.subspan(header->music_offset))),
        "the player took a song the header and music checks refuse, or refused one they take");
  check(taken == song.loaded(), "a song taken is not loaded");
  if (!taken) return;
  check(song.ticks_per_second() >= 19, "a song's timer count does not fit 16 bits");
  int ended = 0;
  for (int t = 0; t < kMaxTicks && ended < 2; ++t) ended += song.tick() ? 0 : 1;
  song.silence();
  song.rewind();
  song.tick();
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_PC_TARGET(rysa::fuzz::setup, rysa::fuzz::input)

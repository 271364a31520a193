// Songs as the game plays them, in the build this target is linked with: started, played for a
// while (the game's loop restarting it where the build does), started again over itself, and
// stopped; the song's block is the only one held while it plays.
#include "fuzz/song.h"
#include "fuzz/target.h"
#include "game/sound.h"
#include "pc/cmf.h"

namespace rysa::fuzz {
namespace {

// Half a second a round: a few dozen clock ticks of a song, at least nine.
constexpr int kPasses = 8;
constexpr pc::Ticks kPassTicks = pc::kPitHz / 16;
// Both builds read songs up to this long whole.
constexpr std::size_t kWholeSongBytes = 32768;

void setup() {}

void input(Bytes bytes) {
  put_file("fuzz.ddt", bytes);
  // Without a library there is no digital sound.
  start_sound(true, nullptr);
  const std::optional<pc::CmfHeader> header = pc::cmf_header(bytes);
  const bool playable = musicflag && bytes.size() <= kWholeSongBytes && header &&
                        pc::cmf_events(bytes.subspan(header->music_offset));
  // The speaker effects' blocks, held before any song.
  const std::set<const void*> before = blocks_held();
  auto only_the_song = [&] {
    std::set<const void*> expected = before;
    if (song_block() != nullptr) expected.insert(song_block());
    check(blocks_held() == expected, "a block is held besides the song's");
  };
  for (int round = 0; round < 2; ++round) {
    sb_playtune("fuzz.ddt");
    only_the_song();
    check(song_block() != nullptr || !playable, "a song the player takes was not loaded");
    for (int pass = 0; pass < kPasses; ++pass) {
      machine().idle(kPassTicks);
      sb_update();
      sb_playing();
    }
    only_the_song();
  }
  release_song_block();
  stop_sound();
}

}  // namespace
}  // namespace rysa::fuzz

RYSA_FUZZ_TARGET(rysa::fuzz::setup, rysa::fuzz::input)

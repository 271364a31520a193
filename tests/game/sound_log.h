// The effects and songs the game asked for. The game tests are linked with the back-end's
// snd_play and sb_playtune wrapped (see tests/CMakeLists.txt), so every call is noted here and
// then passed on.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "game/defs.h"

namespace rysa::test {

struct SoundCall {
  s16 priority, sound;
  bool operator==(const SoundCall&) const = default;
};
inline void PrintTo(const SoundCall& c, std::ostream* os) {
  *os << "sound " << c.sound << " at priority " << c.priority;
}

// Every snd_play since the log was last cleared, in order.
std::vector<SoundCall>& sounds_played();
// The file of every sb_playtune since the log was last cleared, in order.
std::vector<std::string>& songs_asked();

}  // namespace rysa::test

#include "tests/game/sound_log.h"

namespace rysa::test {

std::vector<SoundCall>& sounds_played() {
  static std::vector<SoundCall> log;
  return log;
}

}  // namespace rysa::test

// The linker sends the game's calls of rysa::snd_play(s16, s16) here (--wrap); the real one
// is reached as __real_<name>.
extern "C" void __real__ZN4rysa8snd_playEss(rysa::s16 priority, rysa::s16 sound);
extern "C" void __wrap__ZN4rysa8snd_playEss(rysa::s16 priority, rysa::s16 sound) {
  rysa::test::sounds_played().push_back({priority, sound});
  __real__ZN4rysa8snd_playEss(priority, sound);
}

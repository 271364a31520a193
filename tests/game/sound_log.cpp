#include "tests/game/sound_log.h"

namespace rysa::test {

std::vector<SoundCall>& sounds_played() {
  static std::vector<SoundCall> log;
  return log;
}

std::vector<std::string>& songs_asked() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace rysa::test

// The linker sends the game's calls of rysa::snd_play(s16, s16) and rysa::sb_playtune(const
// char*) here (--wrap); the real ones are reached as __real_<name>.
extern "C" void __real__ZN4rysa8snd_playEss(rysa::s16 priority, rysa::s16 sound);
extern "C" void __wrap__ZN4rysa8snd_playEss(rysa::s16 priority, rysa::s16 sound) {
  rysa::test::sounds_played().push_back({priority, sound});
  __real__ZN4rysa8snd_playEss(priority, sound);
}

extern "C" void __real__ZN4rysa11sb_playtuneEPKc(const char* name);
extern "C" void __wrap__ZN4rysa11sb_playtuneEPKc(const char* name) {
  rysa::test::songs_asked().emplace_back(name);
  __real__ZN4rysa11sb_playtuneEPKc(name);
}

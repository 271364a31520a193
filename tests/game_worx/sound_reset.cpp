// Every test of the WORX build starts with the sound module as a program finds it at load: a
// program stopped by its script, or a test on another machine, leaves handles, vectors and blocks
// that belong to a machine that is gone.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/sound.h"
#include "sound_worx/music.h"

namespace rysa {
namespace {

void reset_sound_module() {
  soundf = 1;
  textmsg = nullptr;
  textmsglen = 0;
  std::fill(std::begin(vocposn), std::end(vocposn), -1);
  std::fill(std::begin(voclen), std::end(voclen), 0);
  std::fill(std::begin(vocrate), std::end(vocrate), 0);
  std::fill(std::begin(textposn), std::end(textposn), 0);
  std::fill(std::begin(textlen), std::end(textlen), 0);
  std::fill(std::begin(vocnum), std::end(vocnum), -1);
  std::fill(std::begin(vocused), std::end(vocused), 0);
  memvoc = nullptr;
  vocuse = 0;
  oldpri = 0;
  vocfilehandle = -1;
  song = nullptr;
  songlen = 0;
  SetDSP = 0;
  worxint8 = nullptr;
  freq = dur = nullptr;
  soundlen = soundptr = soundcount = makesound = notepriority = 0;
  oldfreq = -1;
  clockrate = clockcount = 0;
  soundoff = 1;
  oldint8 = nullptr;
  std::fill(std::begin(soundmac), std::end(soundmac), nullptr);
  std::fill(std::begin(soundmaclen), std::end(soundmaclen), 0);
  SOUNDS = nullptr;
}

class SoundReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset_sound_module(); }
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SoundReset);
  return true;
}();

}  // namespace
}  // namespace rysa

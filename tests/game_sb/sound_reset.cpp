// Every test of the Sound Blaster build starts with the sound module as a program finds it at
// load: a program stopped by its script, or a test on another machine, leaves handles, vectors
// and blocks that belong to a machine that is gone.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/sound.h"
#include "pc/sbkit.h"
#include "sound_sb/s.h"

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
  std::fill(std::begin(vocptr), std::end(vocptr), nullptr);
  xvocptr = nullptr;
  xvoclen = 0;
  vocpri = 0;
  vocfilehandle = -1;
  music_buffer = nullptr;
  music_length = 0;
  xclockrate = xclockval = xtickrate = 0;
  countmax = countdown = 1;
  timercount = musiccount = musicval = 0;
  intrcount = 16;
  timer8int = music8int = nullptr;
  pc_sound = &our_pc_sound;
  sampf = 0;
  soundoff = 1;
  freq = dur = nullptr;
  soundlen = soundptr = soundcount = makesound = notepriority = samppriority = 0;
  oldfreq = -1;
  std::fill(std::begin(soundmac), std::end(soundmac), nullptr);
  std::fill(std::begin(soundmaclen), std::end(soundmaclen), 0);
  pc::ct_io_addx = pc::ct_int_num = 0;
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

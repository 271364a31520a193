// Volume 1 of this build played whole, with digital sound and no music: the menu's fades, the
// noise maker's roar and its fade-in sigh. Between samples the mix goes back to silence, not
// to a level the last sample left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/wav_file.h"
#include "pc/mixer.h"
#include "tests/game/test_dirs.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

struct Second {
  double mean, spread;
};

Second second_of(const std::vector<std::int16_t>& wav, int s) {
  const std::size_t a = std::size_t(s) * pc::kAudioRate, b = a + pc::kAudioRate;
  double sum = 0, squares = 0;
  for (std::size_t i = a; i < b; ++i) sum += wav[i];
  const double mean = sum / pc::kAudioRate;
  for (std::size_t i = a; i < b; ++i) squares += (wav[i] - mean) * (wav[i] - mean);
  return {mean, std::sqrt(squares / pc::kAudioRate)};
}

TEST(SilenceProgram, EverySilentSecondIsAtTheSilenceLevel) {
  const fs::path dir = own_test_dir("silence_program");
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(fs::path(TEST_BINARY_DIR) / "drive", dir / "drive", fs::copy_options::recursive);
  // Digital sound, no music; the noise maker: L the roar (sound 33), P the fade-in (22).
  std::ofstream(dir / "play.script") << "at 1s type \"ynkv\"\n"
                                        "at 6s key press N\n"
                                        "at 9s key press L\n"
                                        "at 11s key press P\n"
                                        "at 13s key press Escape\n"
                                        "at 17s wav play.wav\n"
                                        "at 17.1s stop 7\n";
  const std::string cmd = "cd '" + dir.string() + "' && PC_HOST=headless PC_DRIVE=drive PC_SCRIPT=play.script PC_OUT=. '" +
                          VOLUME1_OF_BUILD + "' > said 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "see " << dir / "said";

  const std::vector<std::int16_t> wav = host::read_wav(dir / "play.wav");
  ASSERT_EQ(wav.size(), std::size_t(17 * pc::kAudioRate));
  EXPECT_GT(second_of(wav, 9).spread, 1000) << "the roar";
  EXPECT_GT(second_of(wav, 11).spread, 1000) << "the fade-in sigh";
  int silent = 0;
  for (int s = 0; s < 17; ++s) {
    const Second sec = second_of(wav, s);
    if (sec.spread > 100) continue;
    ++silent;
    EXPECT_NEAR(sec.mean, 0, 50) << "second " << s;
  }
  EXPECT_GE(silent, 6) << "the seconds after the roar, the sigh and the fades are silent";
}

}  // namespace
}  // namespace rysa

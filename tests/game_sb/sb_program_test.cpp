// The Sound Blaster build's volume programs played headless as a user would, with digital sound
// and music, with "/SB" and without; each run keeps its WAV and a picture in the test's output
// folder. Volume 1 also runs in this process on a card that reports only a DSP.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/config.h"
#include "game/sound.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "host/wav_file.h"
#include "pc/dsp.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "tests/game/audio_check.h"
#include "tests/game/test_dirs.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

// The set-up (digital sound, music, keyboard, VGA), a new game, a jump, a look at the screen.
const char* const kPlay =
    "at 1s type \"yykv\"\n"
    "at 6s key press P\n"
    "at 9s key down LeftShift\n"
    "at 9.2s key up LeftShift\n"
    "at 10s key down Right\n"
    "at 11s key up Right\n"
    "at 11.5s frame play.png\n"
    "at 12s wav play.wav\n"
    "at 12.1s stop 7\n";

double rms(const std::vector<std::int16_t>& w, double from_s, double to_s) {
  const std::size_t a = std::size_t(from_s * pc::kAudioRate), b = std::min(w.size(), std::size_t(to_s * pc::kAudioRate));
  double s = 0;
  for (std::size_t i = a; i < b; ++i) s += double(w[i]) * w[i];
  return b > a ? std::sqrt(s / double(b - a)) : 0;
}

fs::path fresh_drive(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(fs::path(TEST_BINARY_DIR) / "drive", dir / "drive", fs::copy_options::recursive);
  return dir / "drive";
}

struct ProgramCase {
  int volume;
  bool sb_switch;
};

class SbProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(SbProgram, PlaysWithSongsAndSamples) {
  const ProgramCase r = GetParam();
  const char* programs[] = {VOLUME1_OF_BUILD, VOLUME2_OF_BUILD, VOLUME3_OF_BUILD};
  const fs::path dir = own_test_dir("sb_program");
  fresh_drive(dir);
  std::ofstream(dir / "play.script") << kPlay;
  const std::string cmd = "cd '" + dir.string() + "' && PC_HOST=headless PC_DRIVE=drive PC_SCRIPT=play.script PC_OUT=. '" +
                          programs[r.volume - 1] + "'" + (r.sb_switch ? " /SB" : "") + " > said 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "see " << dir / "said";

  const std::vector<std::int16_t> wav = host::read_wav(dir / "play.wav");
  ASSERT_EQ(wav.size(), std::size_t(12 * pc::kAudioRate));
  // The menu song, then the level's, with no quarter second of silence or of a level held still.
  for (double q = 3; q < 12; q += 0.25) EXPECT_GT(test::moving_rms(wav, q, q + 0.25), 1000) << "no music at " << q << " s";
  const pc::Frame frame = host::read_png(dir / "play.png");
  std::set<u32> colours;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) colours.insert(frame.at(x, y));
  EXPECT_GT(colours.size(), 8u) << "a picture of the level, not a blank screen";
}

INSTANTIATE_TEST_SUITE_P(Volumes, SbProgram,
                         ::testing::Values(ProgramCase{1, false}, ProgramCase{1, true}, ProgramCase{2, false}, ProgramCase{2, true}, ProgramCase{3, false},
                                           ProgramCase{3, true}),
                         [](const auto& run) {
                           return "Volume" + std::to_string(run.param.volume) +
                                  (run.param.sb_switch ? "WithSbSwitch" : "Scanned");
                         });

// Volume 1 on a card whose FM chip does not answer: without "/SB" the game gets no card at all
// and plays speaker effects; with "/SB" it gets digital sound.
TEST(SbProgramDspOnly, SbSwitchGivesDigitalSound) {
  for (bool sb_switch : {false, true}) {
    SCOPED_TRACE(sb_switch);
    const fs::path drive = fresh_drive(own_test_dir("sb_program_dsp") / (sb_switch ? "sb" : "scan"));
    fs::copy_file(drive / "1.ry1", drive / mapboard, fs::copy_options::overwrite_existing);
    // Without "/SB" the set-up asks nothing about sound.
    const std::string script = std::string(sb_switch ? "at 1s type \"ykv\"\n" : "at 1s type \" kv\"\n") +
                               "at 6s key press P\n"
                               "at 9s key down LeftShift\n"
                               "at 9.2s key up LeftShift\n"
                               "at 10s wav play.wav\n"
                               "at 10.1s stop 7\n";
    host::HeadlessHost host(host::parse_script(script), drive);
    pc::MachineConfig mc;
    mc.drive = drive;
    mc.host = &host;
    mc.opl_present = false;
    pc::Machine m(mc);
    vocflag = musicflag = 1;
    nosnd = 0;
    cf = cfgtype{};
    host.start(m);
    std::vector<std::string> args = {"RYSA1SB"};
    if (sb_switch) args.push_back("/SB");
    EXPECT_EQ(pc::run_program(m, &rysa::main, args), 7);
    host.finish(m);
    const std::vector<std::int16_t> wav = host::read_wav(drive / "play.wav");
    if (sb_switch) {
      EXPECT_GT(m.dsp().direct_bytes(), 1000u);
    } else {
      EXPECT_EQ(m.dsp().direct_bytes(), 0u);
      EXPECT_GT(rms(wav, 9.0, 9.3), 500) << "the jump on the speaker";
    }
    vocflag = musicflag = 1;
    nosnd = 0;
  }
}

}  // namespace
}  // namespace rysa

// Volume 1 played headless as a user would, with digital sound and music, with speaker effects
// only, and with no sound at all; each run keeps its WAV (and a picture of the level) in the
// test's output folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/config.h"
#include "game/sound.h"
#include "host/headless.h"
#include "host/wav_file.h"
#include "pc/dsp.h"
#include "pc/machine.h"
#include "pc/opl.h"
#include "pc/program.h"
#include "shell/rvol.h"
#include "shell/verdan.h"
#include "tests/game/audio_check.h"
#include "tests/game/test_dirs.h"

namespace rysa {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = 0;
  std::uint64_t dsp_bytes = 0;
  bool fm_written = false;
  std::vector<std::int16_t> wav;
};

// The drive of volume 1 as the build makes it, except that its map board is level 1's board:
// a new game starts on the level.
fs::path level_drive(const std::string& name) {
  const fs::path built = fs::path(TEST_BINARY_DIR) / "drive";
  const fs::path drive = own_test_dir("sound_program") / name;
  fs::remove_all(drive);
  fs::create_directories(drive);
  for (const char* f : {"rysa1.sha", "rysa.dma", "rysa1.vcl", "audio.kva", "intro.ry1", "1.ry1", "funky.ddt",
                        "hills.ddt"})
    fs::copy_file(built / f, drive / f);
  fs::copy_file(built / "1.ry1", drive / mapboard);
  return drive;
}

// A new game on the level: walk right, jump twice, try to throw, walk back.
const char* const kPlay =
    "at 6s key press P\n"
    "at 8s key down Right\n"
    "at 9s key down LeftShift\n"
    "at 9.2s key up LeftShift\n"
    "at 10.5s key up Right\n"
    "at 11s key down LeftShift\n"
    "at 11.2s key up LeftShift\n"
    "at 12s key down LeftAlt\n"
    "at 12.2s key up LeftAlt\n"
    "at 13s key down Left\n"
    "at 14s key up Left\n"
    "at 14.5s frame level.png\n"
    "at 15s wav play.wav\n"
    "at 15.1s stop 7\n";

ProgramRun run_volume1(const std::string& name, const std::vector<std::string>& args, const std::string& dialog) {
  const fs::path drive = level_drive(name);
  host::HeadlessHost host(host::parse_script(dialog + kPlay), drive);
  pc::MachineConfig mc;
  mc.drive = drive;
  mc.host = &host;
  pc::Machine m(mc);
  // The globals as a program finds them at load.
  vocflag = musicflag = 1;
  nosnd = 0;
  cf = cfgtype{};
  host.start(m);
  ProgramRun r;
  r.status = pc::run_program(m, &rysa::main, args);
  host.finish(m);
  r.dsp_bytes = m.dsp().dma_bytes();
  // A song sets its instruments' characters (registers 20h-35h); nothing else writes them.
  for (int reg = 0x20; reg < 0x36; ++reg) r.fm_written |= m.opl().reg(u8(reg)) != 0;
  r.wav = host::read_wav(drive / "play.wav");
  vocflag = musicflag = 1;
  nosnd = 0;
  return r;
}

double rms(const std::vector<std::int16_t>& w, double from_s, double to_s) {
  const std::size_t a = std::size_t(from_s * pc::kAudioRate), b = std::min(w.size(), std::size_t(to_s * pc::kAudioRate));
  double s = 0;
  for (std::size_t i = a; i < b; ++i) s += double(w[i]) * w[i];
  return b > a ? std::sqrt(s / double(b - a)) : 0;
}

TEST(SoundProgram, DigitalSoundAndMusic) {
  const ProgramRun r = run_volume1("digital", {"RYSA1"}, "at 1s type \"yykv\"\n");
  EXPECT_EQ(r.status, 7);
  ASSERT_EQ(r.wav.size(), std::size_t(15 * pc::kAudioRate));
  // The menu song, then the level's song, without a quarter second of silence or of a level
  // held still in between...
  for (double q = 3; q < 15; q += 0.25) EXPECT_GT(test::moving_rms(r.wav, q, q + 0.25), 1000) << "no music at " << q << " s";
  // ...and the samples: the fades, the jumps and the empty-handed throw.
  EXPECT_GT(r.dsp_bytes, 6000u);
  EXPECT_TRUE(r.fm_written);
}

TEST(SoundProgram, SpeakerEffectsWithoutTheCard) {
  const ProgramRun r = run_volume1("speaker", {"RYSA1", "/NOSB"}, "at 1s type \" kv\"\n");
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.dsp_bytes, 0u);
  EXPECT_FALSE(r.fm_written);
  // Effects at the jumps (9 s, 11 s) and the throw (12 s); quiet while she only walks.
  EXPECT_GT(rms(r.wav, 9.0, 9.3), 500);
  EXPECT_GT(rms(r.wav, 11.0, 11.3), 500);
  EXPECT_GT(rms(r.wav, 12.0, 12.3), 500);
  EXPECT_LT(rms(r.wav, 13.2, 14.0), 100);
}

TEST(SoundProgram, NoSoundAtAll) {
  const ProgramRun r = run_volume1("silent", {"RYSA1", "/NOSND"}, "at 1s type \" kv\"\n");
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.dsp_bytes, 0u);
  int peak = 0;
  for (std::int16_t s : r.wav) peak = std::max(peak, std::abs(int(s)));
  EXPECT_EQ(peak, 0);
}

}  // namespace
}  // namespace rysa

// A machine with a drive holding a sound-and-text library made for the test, the instrument
// table and the volume's songs, its audio captured sample by sample. Used by the sound tests of
// both builds.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/config.h"
#include "game/defs.h"
#include "game/sound.h"
#include "pc/api.h"
#include "pc/bda.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/mixer.h"
#include "sound/library.h"
#include "tests/game/test_dirs.h"

namespace rysa::test {

using Bytes = std::vector<u8>;

// A library file made for the test: samples, speaker sequences and texts by number.
struct Library : vcl::Contents {
  Bytes file() const { return vcl::write_library(*this); }
};

// `count` bytes of a square wave of `period` bytes.
inline Bytes square_wave(std::size_t count, std::size_t period) {
  Bytes b(count);
  for (std::size_t i = 0; i < count; ++i) b[i] = (i % period) < period / 2 ? 0xC0 : 0x40;
  return b;
}

struct CaptureHost : pc::Host {
  std::vector<std::int16_t> samples;
  void audio(std::span<const std::int16_t> s) override { samples.insert(samples.end(), s.begin(), s.end()); }
};

inline void write_file(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class SoundTest : public ::testing::Test {
 protected:
  static std::filesystem::path built() { return std::filesystem::path(TEST_BINARY_DIR) / "drive"; }

  SoundTest() {
    namespace fs = std::filesystem;
    drive = own_test_dir("sound_drive");
    fs::remove_all(drive);
    fs::create_directories(drive);
    fs::copy_file(built() / "audio.kva", drive / "audio.kva");
    for (const char* song : {"funky.ddt"}) fs::copy_file(built() / song, drive / song);
    pc::MachineConfig cfg;
    cfg.drive = drive;
    cfg.host = &host;
    machine = std::make_unique<pc::Machine>(cfg);
    vocflag = musicflag = 1;
    nosnd = 0;
    soundf = 1;
  }
  ~SoundTest() override {
    snd_exit();
    machine.reset();
    vocflag = musicflag = 1;
    nosnd = 0;
    std::filesystem::remove_all(drive);
  }

  // Writes the library and starts the sound as the program does, with the given switches.
  void start(const Library& lib, bool digital, bool music, bool no_sound = false) {
    write_file(drive / "test.vcl", lib.file());
    vocflag = digital;
    musicflag = music;
    nosnd = no_sound;
    snd_init("test.vcl");
    snd_do();
  }

  pc::Machine& m() { return *machine; }
  std::size_t now_sample() {
    m().mixer().flush();
    return host.samples.size();
  }
  void run_ms(double ms) { m().idle(pc::Ticks(ms * pc::kPitHz / 1000)); }
  u32 clock() { return m().read32(pc::bda::kTicks); }

  static std::size_t at_ms(double ms) { return std::size_t(ms * pc::kAudioRate / 1000); }
  // Rising zero crossings of the captured audio in samples [from, to).
  int rising(std::size_t from, std::size_t to) {
    now_sample();
    int n = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < host.samples.size(); ++i)
      n += host.samples[i - 1] <= 0 && host.samples[i] > 0;
    return n;
  }
  // The tone in samples [from, to), in Hz, from its rising crossings.
  double tone(std::size_t from, std::size_t to) { return rising(from, to) * double(pc::kAudioRate) / double(to - from); }
  double rms(std::size_t from, std::size_t to) {
    now_sample();
    double s = 0;
    for (std::size_t i = from; i < to && i < host.samples.size(); ++i) s += double(host.samples[i]) * host.samples[i];
    return std::sqrt(s / double(std::max<std::size_t>(1, to - from)));
  }

  // How much the level moves from sample to sample in [from, to): a tone moves it a lot; a
  // speaker that was turned off only drifts back to its rest level.
  double buzz(std::size_t from, std::size_t to) {
    now_sample();
    double s = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < host.samples.size(); ++i) {
      const double d = double(host.samples[i]) - host.samples[i - 1];
      s += d * d;
    }
    return std::sqrt(s / double(std::max<std::size_t>(1, to - from)));
  }

  std::filesystem::path drive;
  CaptureHost host;
  std::unique_ptr<pc::Machine> machine;
};

}  // namespace rysa::test

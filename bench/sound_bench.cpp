// Cost of producing the mixed sound stream: figures per second of virtual time.
#include <chrono>
#include <cstdio>
#include <span>

#include "pc/api.h"
#include "pc/dsp.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/mixer.h"
#include "pc/opl.h"
#include "pc/speaker.h"

namespace {

// Takes the stream and discards it, counting silent stretches like audible ones so that the
// scenes' totals compare.
struct CountingHost : pc::Host {
  std::uint64_t samples = 0;
  void audio(std::span<const std::int16_t> s) override { samples += s.size(); }
  void silence(std::size_t n) override { samples += n; }
};

// The address port selects the register that the next data write goes to, so the order matters.
void opl_write(pc::u8 reg, pc::u8 value) {
  pc::outportb(pc::Opl::kAddressPort, reg);
  pc::outportb(pc::Opl::kDataPort, value);
}

// Nine sustained voices, a speaker tone and a DSP byte every 196 clocks.
void start_everything() {
  // The first operator slot of each FM channel; the second lies 3 higher, so channel 3 uses slots
  // 8 and 11.
  constexpr pc::u8 kOperator[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
  // Lets the waveform choices written to the 0xE0 registers below take effect.
  opl_write(0x01, 0x20);
  for (int ch = 0; ch < 9; ++ch) {
    pc::u8 op = kOperator[ch];
    for (pc::u8 slot : {op, pc::u8(op + 3)}) {
      opl_write(pc::u8(0x20 + slot), 0x21);
      opl_write(pc::u8(0x40 + slot), 0x10);
      opl_write(pc::u8(0x60 + slot), 0xF2);
      opl_write(pc::u8(0x80 + slot), 0x24);
      opl_write(pc::u8(0xE0 + slot), pc::u8(ch % 4));
    }
    opl_write(pc::u8(0xC0 + ch), 0x06);
    opl_write(pc::u8(0xA0 + ch), pc::u8(300 + 20 * ch));
    // Written last because bit 0x20 starts the note. For channel 8 the frequency number is 460
    // (0x1CC): 0xCC goes to the 0xA0 register, and its top bit joins block 4 here to make 0x31.
    opl_write(pc::u8(0xB0 + ch), pc::u8(0x20 | (4 << 2) | ((300 + 20 * ch) >> 8)));
  }
  pc::Machine& m = pc::machine();
  m.speaker().set_drive(m.now(), pc::Pit::SpeakerDrive{true, true, 3, 1193, m.now()});
  // A DSP reset is a 1 followed by a 0; command 0xD1 then turns its speaker output on.
  pc::outportb(pc::Dsp::kResetPort, 1);
  pc::outportb(pc::Dsp::kResetPort, 0);
  pc::outportb(pc::Dsp::kWritePort, 0xD1);
}

// A note on every FM voice that has died away, and the speaker's tone stopped: what a
// program leaves behind once its sounds are over.
void play_and_stop_everything() {
  start_everything();
  pc::Machine& m = pc::machine();
  // Clearing the key-on bit only begins the release, so the voices still sound until the idle
  // below has passed.
  for (int ch = 0; ch < 9; ++ch) opl_write(pc::u8(0xB0 + ch), 0);
  m.speaker().set_drive(m.now(), pc::Pit::SpeakerDrive{});
  m.idle(10 * pc::kPitHz);  // the voices' slow release
}

// The order must match the names array in run, which is indexed by the scene's value.
enum class Scene { kNothing, kOver, kBusy };

double run(Scene scene, int seconds) {
  CountingHost host;
  pc::MachineConfig cfg;
  cfg.host = &host;
  pc::Machine m(cfg);
  const bool busy = scene == Scene::kBusy;
  if (busy) start_everything();
  if (scene == Scene::kOver) play_and_stop_everything();
  // Drops what was produced during the preparation, so only the timed stretch is counted.
  host.samples = 0;
  auto t0 = std::chrono::steady_clock::now();
  pc::Ticks end = m.now() + pc::Ticks(seconds) * pc::kPitHz;
  pc::u8 level = 0;
  while (m.now() < end) {
    if (busy) {
      // Command 0x10 plays the next byte written as one direct sample. level is a byte and wraps
      // past 255, giving a sawtooth.
      pc::outportb(pc::Dsp::kWritePort, 0x10);
      pc::outportb(pc::Dsp::kWritePort, level += 7);
    }
    m.idle(196);
  }
  // Sound still pending must be produced before the clock is read, or its cost and samples would
  // be left out.
  m.mixer().flush();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const char* names[] = {"nothing played yet:", "everything over:", "speaker + DSP + 9 FM voices:"};
  std::printf("%-28s %llu samples, %.2f ms per second of sound (%.0fx real time)\n", names[int(scene)],
              static_cast<unsigned long long>(host.samples), ms / seconds, 1000.0 * seconds / ms);
  return ms;
}

}  // namespace

int main() {
  run(Scene::kNothing, 20);
  run(Scene::kOver, 20);
  run(Scene::kBusy, 20);
  return 0;
}

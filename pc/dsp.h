// Sound Blaster DSP at 220h: reset, status, version, speaker switch, direct 8-bit output and
// 8-bit single-cycle output by DMA.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/mixer.h"
#include "pc/types.h"

namespace pc {

class Machine;

class Dsp {
 public:
  static constexpr u16 kBase = 0x220;
  static constexpr u16 kResetPort = kBase + 0x6;
  static constexpr u16 kReadPort = kBase + 0xA;
  static constexpr u16 kWritePort = kBase + 0xC;     // commands and data; reads the write status
  static constexpr u16 kReadStatusPort = kBase + 0xE;
  // Output per step of the 8-bit level away from 80h.
  static constexpr int kScale = 96;
  // How long the DSP reports busy after a byte is written to it.
  static constexpr Ticks kBusyTicks = 4;

  explicit Dsp(Machine& m);

  bool speaker_on() const { return speaker_on_; }
  // The level the direct output holds now (80h is silence).
  u8 dac() const { return dac_; }
  // Bytes played through the direct output command since the machine started.
  std::uint64_t direct_bytes() const { return direct_bytes_; }
  // Each byte of the direct output with the time it arrived, kept while logging is on.
  struct DirectWrite {
    Ticks when;
    u8 level;
  };
  void log_direct(bool on) { log_direct_ = on; }
  const std::vector<DirectWrite>& direct_log() const { return direct_log_; }
  // Keeps the write status busy until virtual time `until` (a slow card).
  void hold_busy(Ticks until) { busy_until_ = std::max(busy_until_, until); }

  // The DMA channel set up to read these bytes (a copy is taken): what command 14h plays. The
  // machine has no DMA controller of its own; a driver hands the DSP its block here.
  void dma_load(std::span<const u8> bytes) { dma_block_.assign(bytes.begin(), bytes.end()); }
  // True while a block started by command 14h is still playing.
  bool dma_busy() const;
  // Bytes played by DMA since the machine started (counted when a block starts).
  std::uint64_t dma_bytes() const { return dma_bytes_; }
  // The time constant last set with command 40h.
  u8 time_constant() const { return time_constant_; }

  // Adds the DSP's output for samples first, first + 1, ... to out; false when it added
  // nothing (the output stayed at rest).
  bool render(std::uint64_t first, MixBuffer out);
  // Takes in the changes that fall before sample `end` without rendering anything.
  void skip(std::uint64_t end);

 private:
  u8 in(u16 port);
  void out(u16 port, u8 value);
  void write(u8 value);
  void run(u8 command);
  void reset();
  void answer(u8 value) { answers_.push_back(value); }
  void level_changed();
  void start_dma(u32 length);
  // Drops level changes scheduled after now (a DMA block that is cut short).
  void stop_dma();

  struct Change {
    Ticks when;
    int level;
  };

  Machine& m_;
  bool in_reset_ = false;
  Ticks busy_until_ = 0;
  std::vector<u8> answers_;  // bytes waiting at the read port, oldest first
  u8 last_read_ = 0xFF;
  u8 command_ = 0;
  int params_left_ = 0;
  std::vector<u8> params_;
  bool speaker_on_ = false;
  u8 dac_ = 0x80;
  u8 test_register_ = 0;
  u8 time_constant_ = 0;
  std::uint64_t direct_bytes_ = 0;
  bool log_direct_ = false;
  std::vector<DirectWrite> direct_log_;
  std::vector<u8> dma_block_;
  Ticks dma_end_ = 0;
  std::uint64_t dma_bytes_ = 0;

  int level_ = 0;                // output level at the end of what has been rendered
  std::vector<Change> pending_;  // level changes not rendered yet, in time order (a DMA block
                                 // schedules its bytes ahead)
};

}  // namespace pc

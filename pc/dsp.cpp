/*
 * Answers the DSP's I/O ports and turns what programs write there into a queue of timed output
 * levels. A byte on the write port passes through out() to write(), which gathers a command's
 * parameters before run() carries it out; replies wait in answers_ for the read port. Sound
 * commands append to pending_, which render() or skip() later consumes, carrying the last level
 * over in level_. The queue must stay sorted by time, so stop_dma() cuts off future entries before
 * new ones are added.
 */
#include "pc/dsp.h"

#include <array>

#include "pc/machine.h"

namespace pc {

namespace {

// Parameter bytes of the commands that take any.
struct CommandInfo {
  u8 command;
  u8 params;
};
constexpr std::array<CommandInfo, 7> kCommands{{
    {0x10, 1},  // direct 8-bit output
    {0x14, 2},  // 8-bit single-cycle output by DMA: length - 1
    {0x40, 1},  // time constant
    {0x48, 2},  // block size
    {0x80, 2},  // silence block
    {0xE0, 1},  // identification: answers the byte inverted
    {0xE4, 1},  // write test register
}};

// A command that is not in the table counts as having no parameters, so write() runs it at once.
int params_of(u8 command) {
  for (const CommandInfo& c : kCommands) {
    if (c.command == command) return c.params;
  }
  return 0;
}

constexpr u8 kResetAnswer = 0xAA;
constexpr u8 kVersionMajor = 2;
constexpr u8 kVersionMinor = 1;

}  // namespace

Dsp::Dsp(Machine& m) : m_(m) {
  if (!m.config().dsp_present) return;
  for (u16 port : {kResetPort, kReadPort, kWritePort, kReadStatusPort}) {
    m.map_ports(port, port, [this](u16 p) { return in(p); }, [this](u16 p, u8 v) { out(p, v); });
  }
}

u8 Dsp::in(u16 port) {
  switch (port) {
    case kReadPort:
      // With nothing waiting, a read repeats the last byte taken.
      if (!answers_.empty()) {
        last_read_ = answers_.front();
        answers_.erase(answers_.begin());
      }
      return last_read_;
    case kWritePort:
      // Bit 7 set means busy here; on the read status port it means an answer is waiting.
      return m_.now() < busy_until_ ? 0xFF : 0x7F;
    case kReadStatusPort:
      return answers_.empty() ? 0x7F : 0xFF;
    default:
      return 0xFF;
  }
}

void Dsp::out(u16 port, u8 value) {
  if (port == kResetPort) {
    if (value & 1) {
      in_reset_ = true;
    } else if (in_reset_) {
      in_reset_ = false;
      reset();
      // Must follow reset(), which empties the answer queue.
      answer(kResetAnswer);
    }
  } else if (port == kWritePort) {
    busy_until_ = std::max(busy_until_, m_.now() + kBusyTicks);
    if (!in_reset_) write(value);
  }
}

// The time constant, test register, loaded DMA block and byte counters survive a reset.
void Dsp::reset() {
  answers_.clear();
  command_ = 0;
  params_left_ = 0;
  params_.clear();
  speaker_on_ = false;
  dac_ = 0x80;
  level_changed();
}

void Dsp::write(u8 value) {
  if (params_left_ > 0) {
    params_.push_back(value);
    if (--params_left_ == 0) run(command_);
    return;
  }
  command_ = value;
  params_.clear();
  params_left_ = params_of(value);
  if (params_left_ == 0) run(value);
}

void Dsp::run(u8 command) {
  switch (command) {
    case 0x10:
      dac_ = params_[0];
      ++direct_bytes_;
      if (log_direct_) direct_log_.push_back({m_.now(), dac_});
      level_changed();
      break;
    case 0x14:
      // The length comes low byte first and is one less than the count: FFh, 03h gives 03FFh + 1 =
      // 1024 bytes.
      start_dma(u32(params_[0] | params_[1] << 8) + 1);
      break;
    case 0x20:
      answer(0x80);
      break;
    case 0x40:
      time_constant_ = params_[0];
      break;
    case 0xD0:  // halt DMA: the block stops where it is
      level_changed();
      break;
    case 0xD1:
      speaker_on_ = true;
      level_changed();
      break;
    case 0xD3:
      speaker_on_ = false;
      level_changed();
      break;
    case 0xD8:
      answer(speaker_on_ ? 0xFF : 0x00);
      break;
    case 0xE0:
      answer(u8(~params_[0]));
      break;
    case 0xE1:
      answer(kVersionMajor);
      answer(kVersionMinor);
      break;
    case 0xE4:
      test_register_ = params_[0];
      break;
    case 0xE8:
      answer(test_register_);
      break;
    default:
      break;
  }
}

bool Dsp::dma_busy() const { return m_.now() < dma_end_; }

void Dsp::stop_dma() {
  const Ticks now = m_.now();
  while (!pending_.empty() && pending_.back().when > now) pending_.pop_back();
  dma_end_ = std::min(dma_end_, now);
}

// The block's bytes become level changes at the rate of the time constant,
// 1000000 / (256 - time constant) bytes a second; silence follows the last one.
void Dsp::start_dma(u32 length) {
  stop_dma();
  // The block ends early if fewer bytes were loaded; with none loaded only the closing silence is
  // queued.
  const u32 count = std::min<u32>(length, u32(dma_block_.size()));
  const Ticks start = m_.now();
  const Ticks us_per_byte = Ticks(256 - time_constant_);
  // Each time is worked out from the start, so rounding does not add up over the block. Time
  // constant 156 gives 100 us per byte, which puts byte 10 at 1000 us.
  auto at = [&](u32 i) { return start + Ticks(i) * us_per_byte * kPitHz / 1000000; };
  for (u32 i = 0; i < count; ++i) {
    const int level = speaker_on_ ? (int(dma_block_[i]) - 0x80) * kScale : 0;
    pending_.push_back(Change{at(i), level});
  }
  dma_end_ = at(count);
  pending_.push_back(Change{dma_end_, 0});
  dma_bytes_ += count;
}

// Any other change of the output (direct output, speaker switch, halt, reset) ends a block
// that is playing.
void Dsp::level_changed() {
  // Goes first: later entries of a block would otherwise stand before this one and break the time
  // order.
  stop_dma();
  int level = speaker_on_ ? (int(dac_) - 0x80) * kScale : 0;
  pending_.push_back(Change{m_.now(), level});
}

bool Dsp::render(std::uint64_t first, MixBuffer out) {
  // Changes due after this stretch stay queued for a later call.
  if (level_ == 0 && (pending_.empty() || pending_.front().when >= sample_start(first + out.size()))) return false;
  std::size_t next = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    Ticks a = sample_start(first + i);
    Ticks b = sample_start(first + i + 1);
    if (next >= pending_.size() || pending_[next].when >= b) {
      out[i] += level_;
      continue;
    }
    // Levels that change inside the sample count by the time they hold.
    std::int64_t area = 0;
    Ticks pos = a;
    while (next < pending_.size() && pending_[next].when < b) {
      // A change dated before this sample takes effect at its start. Going from 0 to 960 at tick
      // 10 of a 40-tick sample gives 960 * 30 / 40 = 720.
      Ticks at = std::max(pending_[next].when, pos);
      area += std::int64_t(level_) * std::int64_t(at - pos);
      level_ = pending_[next].level;
      pos = at;
      ++next;
    }
    area += std::int64_t(level_) * std::int64_t(b - pos);
    out[i] += std::int32_t(area / std::int64_t(b - a));
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(next));
  return true;
}

// The last level passed stays in level_, so the next render() starts from it.
void Dsp::skip(std::uint64_t end) {
  const Ticks limit = sample_start(end);
  std::size_t next = 0;
  for (; next < pending_.size() && pending_[next].when < limit; ++next) level_ = pending_[next].level;
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(next));
}

}  // namespace pc

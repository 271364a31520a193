/*
 * Register writes are taken at port time but sounded later. Timer and control writes act at once,
 * while the others queue in pending_ with their virtual time until render or skip reaches their
 * sample. The timers schedule no events: catch_up works out from the clock which overflows have
 * passed, so it has to run before a flag is read or a timer setting changes. Sample ranges are
 * expected in rising order, because a write leaves the queue once it is applied.
 */
#include "pc/opl.h"

extern "C" {
#include <adplug/fmopl.h>
}

#include <algorithm>
#include <new>

#include "pc/machine.h"

namespace pc {

namespace {

constexpr u8 kTimer1Register = 0x02;
constexpr u8 kTimer2Register = 0x03;
constexpr u8 kControlRegister = 0x04;
constexpr u8 kStatusLowBits = 0x06;  // what the lower bits of an OPL2's status read
constexpr std::size_t kChunk = 512;
// The emulator's master clock.
constexpr int kChipClock = 3579545;

}  // namespace

// A preset of F0h leaves 256 - 240 = 16 steps, so timer 1 at 80 microseconds a step has a period
// of 1280 microseconds, converted here to ticks. The lower bound of 1 keeps divisions by the
// period valid.
Ticks Opl::Timer::period() const {
  Ticks p = Ticks(256 - preset) * unit_us * kPitHz / 1000000;
  return std::max<Ticks>(p, 1);
}

// Overflows lie at start plus whole periods. With start 0, period 100, checked 250 and now 420 the
// latest is 400, which is past 250, so the flag is set. Masked or stopped time also moves checked
// on, so its overflows are not reported afterwards.
void Opl::Timer::catch_up(Ticks now) {
  if (now <= checked) return;
  if (running && !masked) {
    Ticks p = period();
    Ticks last = start + (now - start) / p * p;  // the latest overflow at or before now
    if (last > start && last > checked) flag = true;
  }
  checked = now;
}

Opl::Opl(Machine& m)
    : m_(m),
      chip_(OPLCreate(OPL_TYPE_YM3812, kChipClock, kAudioRate), OPLDestroy),
      other_(OPLCreate(OPL_TYPE_YM3812, kChipClock, kAudioRate), OPLDestroy) {
  if (!chip_ || !other_) throw std::bad_alloc();
  OPLResetChip(chip_.get());
  OPLResetChip(other_.get());
  envelope_off_ = chip_->P_CH[0].SLOT[0].evc;  // every operator has ended after a reset
  if (!m.config().opl_present) return;
  auto in = [this](u16 port) -> u8 {
    return (port == kAddressPort || port == kCardAddressPort) ? status() : 0xFF;
  };
  auto out = [this](u16 port, u8 value) {
    if (port == kAddressPort || port == kCardAddressPort) {
      select(value);
    } else {
      write(value);
    }
  };
  m.map_ports(kAddressPort, kDataPort, in, out);
  m.map_ports(kCardAddressPort, kCardDataPort, in, out);
}

Opl::~Opl() = default;

u8 Opl::status() {
  Ticks now = m_.now();
  timer1_.catch_up(now);
  timer2_.catch_up(now);
  u8 s = kStatusLowBits;
  if (timer1_.flag) s |= 0xC0;
  if (timer2_.flag) s |= 0xA0;
  return s;
}

void Opl::write(u8 value) {
  Ticks now = m_.now();
  u8 index = address_;
  regs_[index] = value;
  switch (index) {
    case kTimer1Register:
    case kTimer2Register: {
      Timer& t = index == kTimer1Register ? timer1_ : timer2_;
      // Overflows up to now have to be judged with the old preset, since period() reads it.
      t.catch_up(now);
      // A running counter takes the new preset at its next overflow.
      if (t.running) t.start += (now - t.start) / t.period() * t.period();
      t.preset = value;
      return;
    }
    case kControlRegister:
      control(value);
      return;
    default:
      pending_.push_back(Write{now, index, value});
  }
}

void Opl::control(u8 value) {
  Ticks now = m_.now();
  timer1_.catch_up(now);
  timer2_.catch_up(now);
  if (value & 0x80) {  // resets the flags; the other bits are ignored
    timer1_.flag = false;
    timer2_.flag = false;
    return;
  }
  timer1_.masked = value & 0x40;
  timer2_.masked = value & 0x20;
  for (auto [t, run] : {std::pair{&timer1_, bool(value & 0x01)}, std::pair{&timer2_, bool(value & 0x02)}}) {
    // Writing the run bit again to a running timer keeps its phase.
    if (run && !t->running) t->start = now;
    t->running = run;
  }
}

// Splits the range at the queued writes: with first 100, 50 samples and a write due at 120, it
// emulates 20 samples, applies the write and emulates 30 more. A write whose sample has passed is
// applied at pos; one due at end or later stays queued.
bool Opl::render(std::uint64_t first, MixBuffer out) {
  std::uint64_t pos = first;
  std::uint64_t end = first + out.size();
  std::size_t next = 0;
  bool sound = false;
  for (; next < pending_.size(); ++next) {
    std::uint64_t at = std::max(first_sample_from(pending_[next].when), pos);
    if (at >= end) break;
    sound |= emulate(at - pos, out.subspan(pos - first));
    pos = at;
    write_chip(pending_[next].index, pending_[next].value);
  }
  sound |= emulate(end - pos, out.subspan(pos - first));
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(next));
  return sound;
}

void Opl::skip(std::uint64_t end) {
  std::size_t next = 0;
  for (; next < pending_.size() && first_sample_from(pending_[next].when) < end; ++next) {
    write_chip(pending_[next].index, pending_[next].value);
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(next));
}

void Opl::write_chip(u8 index, u8 value) {
  OPLWrite(chip_.get(), 0, index);
  OPLWrite(chip_.get(), 1, value);
  written_ = true;
}

bool Opl::silent() const {
  if (chip_->rythm & 0x20) return false;  // the rhythm section draws noise and turns phases on
  for (int c = 0; c < 9; ++c) {
    const OPL_CH& ch = chip_->P_CH[c];
    if (ch.op1_out[0] || ch.op1_out[1]) return false;
    for (const OPL_SLOT& op : ch.SLOT) {
      if (op.evc != envelope_off_ || op.eve != envelope_off_ + 1 || op.evs != 0) return false;
    }
  }
  return true;
}

bool Opl::emulate(std::uint64_t count, MixBuffer out) {
  if (!written_ || count == 0) return false;
  // The clocks are stepped in unsigned arithmetic so that they can wrap without signed overflow.
  if (silent()) {
    // All that synthesis would change: the vibrato and tremolo clocks step on once a sample.
    chip_->amsCnt = std::int32_t(std::uint32_t(chip_->amsCnt) + std::uint32_t(count) * std::uint32_t(chip_->amsIncr));
    chip_->vibCnt = std::int32_t(std::uint32_t(chip_->vibCnt) + std::uint32_t(count) * std::uint32_t(chip_->vibIncr));
    return false;
  }
  chip_out_.resize(kChunk);
  std::size_t done = 0;
  while (done < count) {
    std::size_t n = std::min<std::size_t>(kChunk, count - done);
    YM3812UpdateOne(other_.get(), chip_out_.data(), 0);
    YM3812UpdateOne(chip_.get(), chip_out_.data(), int(n));
    // The shift rounds down: 5 becomes 2 and then 4, -3 becomes -2 and then -4. The result is
    // added because other sources share the buffer.
    for (std::size_t i = 0; i < n; ++i) out[done + i] += (std::int32_t(chip_out_[i]) >> 1) * kGain;
    done += n;
  }
  return true;
}

}  // namespace pc

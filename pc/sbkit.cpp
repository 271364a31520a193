#include "pc/sbkit.h"

#include <memory>
#include <vector>

#include "pc/api.h"
#include "pc/cmf.h"
#include "pc/machine.h"
#include "pc/opl.h"

namespace pc {

u16 ct_io_addx = 0;
u16 ct_int_num = 0;
u16 ct_music_status = 0;

namespace {

constexpr u16 kFirstPort = 0x210;
constexpr u16 kLastPort = 0x260;
constexpr u16 kScanInterrupt = 7;
constexpr u8 kResetAnswer = 0xAA;
// The driver counts its song in clock ticks of this rate; the game's handler calls it at the
// song's own rate, so only the ratio of a song's delays matters.
constexpr u16 kOwnTicksPerSecond = 96;

// The driver's state belongs to one machine; a new machine finds it fresh.
struct Driver {
  std::uint64_t serial = 0;
  bool started = false;
  Isr previous = nullptr;  // the interrupt 8 vector sbfm_init found
  u32 clocks = 0;          // timer input clocks since the last call of `previous`
  std::vector<u8> instruments;
  int instrument_count = 0;
  std::unique_ptr<CmfSong> song;
  u32 ticks = 0;
};

Driver& driver() {
  static Driver d;
  Machine& m = machine();
  if (d.serial != m.serial()) {
    d.song.reset();
    d = Driver{};
    d.serial = m.serial();
    ct_music_status = 0;
  }
  return d;
}

// Interrupts held off for a scope, then the flag as it was.
struct HoldInterrupts {
  bool was = machine().interrupts_enabled();
  HoldInterrupts() { disable(); }
  ~HoldInterrupts() {
    if (was) enable();
  }
  HoldInterrupts(const HoldInterrupts&) = delete;
  HoldInterrupts& operator=(const HoldInterrupts&) = delete;
};

void set_timer(u16 count) {
  outportb(0x43, 0x34);
  outportb(0x40, u8(count));
  outportb(0x40, u8(count >> 8));
}

bool dsp_reset(u16 base) {
  outportb(u16(base + 0x6), 1);
  machine().idle(ticks_from_us(3) + 1);
  outportb(u16(base + 0x6), 0);
  for (int i = 0; i < 100; ++i) {
    if ((inportb(u16(base + 0xE)) & 0x80) != 0) return inportb(u16(base + 0xA)) == kResetAnswer;
    machine().idle(ticks_from_us(1));
  }
  return false;
}

void fm_write(u8 reg, u8 value) {
  outportb(Opl::kAddressPort, reg);
  outportb(Opl::kDataPort, value);
}

// The chip's timer 1 test: its flags are clear after a reset and set once the timer ran out.
bool fm_present() {
  fm_write(0x04, 0x60);
  fm_write(0x04, 0x80);
  const u8 before = inportb(Opl::kAddressPort);
  fm_write(0x02, 0xFF);
  fm_write(0x04, 0x21);
  machine().idle(ticks_from_us(100));
  const u8 after = inportb(Opl::kAddressPort);
  fm_write(0x04, 0x60);
  fm_write(0x04, 0x80);
  return (before & 0xE0) == 0x00 && (after & 0xE0) == 0xC0;
}

void stop(Driver& d) {
  if (d.song && d.song->loaded() && ct_music_status != 0) d.song->silence();
  ct_music_status = 0;
}

void sbfm_timer() {
  Driver& d = driver();
  if (ct_music_status != 0 && d.song) {
    ++d.ticks;
    // A song that ends stops: starting it again is the caller's business.
    if (!d.song->tick()) stop(d);
  }
  const u32 before = d.clocks;
  d.clocks = (d.clocks + kSbfmOwnCount) & 0xFFFF;
  if (d.clocks < before && d.previous != nullptr) {
    d.previous();  // that handler ends the interrupt
    return;
  }
  // Called from another handler, the interrupt may already have been ended.
  outportb(0x20, 0x0B);
  const bool in_service = (inportb(0x20) & 1) != 0;
  outportb(0x20, 0x0A);
  if (in_service) outportb(0x20, 0x20);
}

}  // namespace

int ct_scan_card() {
  int found = 0;
  if (ct_io_addx != 0) {
    if (dsp_reset(ct_io_addx)) found |= kCardDsp;
  } else {
    for (u16 base = kFirstPort; base <= kLastPort; base = u16(base + 0x10)) {
      if (dsp_reset(base)) {
        found |= kCardDsp;
        ct_io_addx = base;
        if (ct_int_num == 0) ct_int_num = kScanInterrupt;
        break;
      }
    }
  }
  if (fm_present()) found |= kCardFm;
  return found;
}

// The caller may have put a routine on interrupt 8 that does not end the interrupt: nothing
// here waits, and the interrupt flag is left as it was.
int sbfm_init() {
  Driver& d = driver();
  if (d.started) return 1;
  fm_write(0x04, 0x60);
  fm_write(0x04, 0x80);
  if ((inportb(Opl::kAddressPort) & 0xE0) != 0) return 0;
  d.previous = getvect(8);
  d.clocks = 0;
  d.started = true;
  setvect(8, &sbfm_timer);
  set_timer(kSbfmOwnCount);
  return 1;
}

void sbfm_reset() {
  Driver& d = driver();
  HoldInterrupts hold;
  stop(d);
}

void sbfm_instrument(std::span<const u8> block, int count) {
  Driver& d = driver();
  d.instruments.assign(block.begin(), block.end());
  d.instrument_count = count;
}

void sbfm_play_music(std::span<const u8> block) {
  Driver& d = driver();
  if (!d.started) return;
  HoldInterrupts hold;
  stop(d);
  if (!d.song) d.song = std::make_unique<CmfSong>(machine());
  if (d.song->load_parts(d.instruments, d.instrument_count, block, kOwnTicksPerSecond)) {
    ct_music_status = 1;
    set_timer(kSbfmOwnCount);
  }
}

void sbfm_stop_music() { sbfm_reset(); }

void sbfm_terminate() {
  Driver& d = driver();
  if (!d.started) return;
  HoldInterrupts hold;
  stop(d);
  if (getvect(8) == &sbfm_timer) {
    setvect(8, d.previous);
    set_timer(0);
  }
  d.started = false;
}

Isr sbfm_timer_routine() { return &sbfm_timer; }

u32 sbfm_ticks() { return driver().ticks; }

}  // namespace pc

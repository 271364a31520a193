// The timer interrupt routine while sound runs: one sample byte to the DSP (or one tick of the
// speaker queue) per interrupt, the BIOS clock kept at 18.2 ticks a second and the music
// driver called at the song's tempo.
#include "game/sound.h"
#include "pc/api.h"
#include "pc/sbkit.h"
#include "sound_sb/s.h"

namespace rysa {

u16 xclockrate = 0;
u16 xclockval = 0;
u16 countmax = 1;
u16 countdown = 1;
u16 xtickrate = 0;
u16 timercount = 0;
u16 musiccount = 0;
u16 musicval = 0;
s16 intrcount = 16;
pc::Isr timer8int = nullptr;
pc::Isr music8int = nullptr;
void (*pc_sound)() = &our_pc_sound;
s16 sampf = 0;

namespace {

constexpr u16 kPicCommand = 0x20;
constexpr u8 kEndOfInterrupt = 0x20;
constexpr u8 kReadInService = 0x0B;
constexpr u8 kDspBusy = 0x80;
constexpr u8 kDspDirectOutput = 0x10;
// Status reads between the command byte and the data byte before the byte is written anyway,
// so that the command never waits for its data.
constexpr int kDspWaitLimit = 64;

u16 dsp_port() { return u16(pc::ct_io_addx + 0x0C); }

void sample_byte() {
  const u16 port = dsp_port();
  // A busy DSP gets nothing this tick: the sample waits.
  if (pc::inportb(port) & kDspBusy) return;
  pc::disable();
  pc::outportb(port, kDspDirectOutput);
  const u8 b = *xvocptr;
  xvocptr = xvocptr + 1;
  xvoclen = s16(xvoclen - 1);
  for (int i = 0; i < kDspWaitLimit && (pc::inportb(port) & kDspBusy); ++i) {
  }
  pc::outportb(port, b);
  pc::enable();
}

// Whether this interrupt is still in service at the controller (no routine has ended it).
bool still_in_service() {
  pc::outportb(kPicCommand, kReadInService);
  const bool in_service = (pc::inportb(kPicCommand) & 1) != 0;
  pc::outportb(kPicCommand, 0x0A);  // back to reading the request register
  return in_service;
}

}  // namespace

void bogus_intr() {}

void our_pc_sound() {
  if (makesound == 1) queue_tick();
}

void digi_intr() {
  pc::enable();
  intrcount = s16(intrcount - 1);
  if (intrcount > 0) {
    if (soundf == 1) {
      if (vocflag) {
        if (xvoclen > 0) sample_byte();
      } else {
        pc_sound();
      }
    } else if (!vocflag && oldfreq != -1) {
      // Sound switched off: the speaker falls silent, the queue keeps its place.
      speaker_silent();
    }
  }
  countdown = u16(countdown - 1);
  if (countdown == 0) {
    countdown = countmax;
    const u16 before = timercount;
    timercount = u16(timercount + xtickrate);
    if (timercount < before) timer8int();
    const u16 music_before = musiccount;
    musiccount = u16(musiccount - xtickrate);
    if (musiccount > music_before) {
      music8int();
      musiccount = musicval;
      // Setting the count restarts it, which delays the next interrupt: only a driver that
      // plays a song may have changed it.
      if (pc::ct_music_status != 0) timerset(0, 2, xclockval);
    }
  }
  if (still_in_service()) pc::outportb(kPicCommand, kEndOfInterrupt);
  intrcount = s16(intrcount + 1);
}

}  // namespace rysa

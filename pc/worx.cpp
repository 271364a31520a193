/*
 * Keeps the toolkit's state in one Worx record, which both the calls below and the interrupt 8
 * handler use. StartWorx puts that handler in place, and songs play only after it; the handler
 * then moves the song on, while voice blocks go to the DSP by DMA and need no timer. Calls that
 * change the song or the timer do so between disable() and enable(), so the handler does not meet
 * a half-made change. CloseWorx undoes the setup in the reverse sense.
 */
#include "pc/worx.h"

#include <algorithm>
#include <memory>

#include "pc/api.h"
#include "pc/cmf.h"
#include "pc/dos.h"
#include "pc/dsp.h"
#include "pc/machine.h"
#include "pc/opl.h"

namespace pc {

namespace {

constexpr u16 kIdleCount = 4096;
constexpr u32 kTimerInputHz = 1193180;
constexpr u16 kPicCommand = 0x20;
constexpr u8 kEndOfInterrupt = 0x20;

// The toolkit's state belongs to one machine; a new machine finds it fresh.
struct Worx {
  std::uint64_t serial = 0;
  bool started = false;
  Isr previous = nullptr;  // the interrupt 8 vector StartWorx found
  u16 count = 0;
  u16 chain_every = 1;
  u16 chain_counter = 0;
  std::unique_ptr<CmfSong> song;
  bool song_playing = false;
  bool loop = false;
  int fm_volume = 0;
  int master_volume = 0;
};

// Gives the state for the current machine. A changed serial resets everything, so StartWorx is
// needed again on a new machine.
Worx& worx() {
  static Worx w;
  Machine& m = machine();
  if (w.serial != m.serial()) {
    w.song.reset();  // the song's chip was the old machine's; nothing is written on the way
    w = Worx{};
    w.serial = m.serial();
  }
  return w;
}

// Timer channel 0 in mode 2 at `count` (0 means 65536), written with no yield between the bytes.
void set_timer(Worx& w, u32 count) {
  Machine& m = machine();
  m.port_out(0x43, 0x34);
  m.port_out(0x40, u8(count));
  m.port_out(0x40, u8(count >> 8));
  w.count = u16(count);
  // 4096 gives 15, and a song at 120 ticks a second, count 9943, gives 6. Count 0 would give 65535
  // / 65536 = 0, so it is raised to 1.
  w.chain_every = u16(std::max<u32>(1, 65535 / (count == 0 ? 65536 : count)));
}

void fm_write(u8 reg, u8 value) {
  outportb(Opl::kAddressPort, reg);
  outportb(Opl::kDataPort, value);
}

// Every note off and dying away at once.
void fm_silence() {
  // The operator offsets leave gaps at 6, 7, 14 and 15. 0x0F sets the fastest release, so the
  // key-offs that follow cut the sound short.
  for (u8 op : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21}) fm_write(u8(0x80 + op), 0x0F);
  for (u8 ch = 0; ch < 9; ++ch) fm_write(u8(0xB0 + ch), 0);
  fm_write(0xBD, 0);
}

// Bit 7 of the port is set while the DSP is busy. Gives up after 1000 tries, so an absent DSP
// cannot hang the caller.
bool dsp_write(u8 value) {
  for (int i = 0; i < 1000; ++i) {
    if ((inportb(Dsp::kWritePort) & 0x80) == 0) {
      outportb(Dsp::kWritePort, value);
      return true;
    }
  }
  return false;
}

// Keeps the CmfSong for the next PlayCMFBlock. The timer is touched only while the toolkit is
// started, as otherwise the channel is not its own.
void stop_song(Worx& w) {
  if (w.song_playing && w.song) w.song->silence();
  w.song_playing = false;
  if (w.started) set_timer(w, kIdleCount);
}

void worx_int8() {
  Machine& m = machine();
  Worx& w = worx();
  if (w.song_playing && !w.song->tick() && !w.loop) stop_song(w);
  // Compares with >= because a new song may lower chain_every below the current counter: going
  // from 15 to 6 with the counter at 10 chains on the next tick.
  if (++w.chain_counter >= w.chain_every) {
    w.chain_counter = 0;
    if (w.previous) {
      w.previous();  // the BIOS handler acknowledges the interrupt itself
      return;
    }
  }
  m.port_out(kPicCommand, kEndOfInterrupt);
}

}  // namespace

void StartWorx() {
  Machine& m = machine();
  Worx& w = worx();
  // A second start would save worx_int8 as its own previous handler, which would then call itself.
  if (w.started) return;
  w.previous = getvect(8);
  w.chain_counter = 0;
  w.started = true;
  fm_silence();
  disable();
  m.set_vector(8, &worx_int8);
  set_timer(w, kIdleCount);
  enable();
}

void CloseWorx() {
  Machine& m = machine();
  Worx& w = worx();
  if (!w.started) return;
  // Must run while started is still true; the idle count it sets is replaced by the BIOS rate
  // below.
  stop_song(w);
  w.song.reset();
  fm_silence();
  disable();
  set_timer(w, 0);
  m.set_vector(8, w.previous);
  w.started = false;
  enable();
}

int AdlibDetect() {
  Machine& m = machine();
  fm_write(0x04, 0x60);  // both timers reset and masked
  fm_write(0x04, 0x80);  // flags cleared
  const u8 before = inportb(Opl::kAddressPort);
  fm_write(0x02, 0xFF);  // timer 1 at its shortest, 80 microseconds
  fm_write(0x04, 0x21);  // timer 1 started
  m.idle(ticks_from_us(100));
  const u8 after = inportb(Opl::kAddressPort);
  fm_write(0x04, 0x60);
  fm_write(0x04, 0x80);
  // The flags must be clear before and show timer 1 expired after, so a port stuck at one value
  // fails the test.
  return (before & 0xE0) == 0x00 && (after & 0xE0) == 0xC0;
}

void SetFMVolume(int left, int right) { worx().fm_volume = (left & 15) * 16 + (right & 15); }

void SetMasterVolume(int left, int right) {
  worx().master_volume = (left & 15) * 16 + (right & 15);
}

int DSPReset() {
  Machine& m = machine();
  outportb(Dsp::kResetPort, 1);
  m.idle(ticks_from_us(3) + 1);
  outportb(Dsp::kResetPort, 0);
  for (int i = 0; i < 100; ++i) {
    // The data port is read only once bit 7 reports a byte waiting; any byte other than 0xAA is
    // dropped and polling goes on.
    if ((inportb(Dsp::kReadStatusPort) & 0x80) != 0 && inportb(Dsp::kReadPort) == 0xAA) {
      dsp_write(0xD1);  // speaker on
      return 1;
    }
    m.idle(ticks_from_us(1));
  }
  return 0;
}

void DSPClose() {
  dsp_write(0xD0);  // halt DMA
  dsp_write(0xD3);  // speaker off
}

int VOCPlaying() { return machine().dsp().dma_busy() ? 1 : 0; }

// Bytes 20-21 give the offset of the first block. It must be of type 1 with codec byte 0, or
// nothing is played.
void PlayVOCBlock(std::span<const u8> voc, int /*volume*/) {
  if (voc.size() < 22) return;
  const std::size_t block = std::size_t(voc[20] | voc[21] << 8);
  if (block + 6 > voc.size() || voc[block] != 1 || voc[block + 5] != 0) return;
  const u32 length = u32(voc[block + 1] | voc[block + 2] << 8 | voc[block + 3] << 16);
  // Cuts the length to what the image holds: 1000 bytes with the block at 26 leave at most 968.
  const u32 count = std::min<u32>(length, u32(voc.size() - (block + 6)));
  if (count == 0) return;
  // The data is handed over before the commands that start the transfer. The DSP takes the length
  // less one, low byte first: 968 is sent as 0xC7, 0x03.
  machine().dsp().dma_load(voc.subspan(block + 6, count));
  dsp_write(0x40);
  dsp_write(voc[block + 4]);
  dsp_write(0x14);
  dsp_write(u8(count - 1));
  dsp_write(u8((count - 1) >> 8));
}

std::span<u8> GetSequence(const char* name) {
  const int h = dos_open(name, kDosRead);
  if (h < 0) return {};
  const s32 length = dos_file_length(h);
  u8* block = length > 0 ? static_cast<u8*>(dos_alloc(u32(length))) : nullptr;
  bool ok = block != nullptr;
  for (s32 done = 0; ok && done < length;) {
    // Each request must fit the 16-bit count: 70000 bytes are read as 32768, 32768 and 4464. A
    // short read fails the whole load and frees the block.
    const u16 part = u16(std::min<s32>(length - done, 32768));
    ok = dos_read(h, block + done, part) == part;
    done += part;
  }
  dos_close(h);
  if (!ok) {
    dos_free(block);
    return {};
  }
  return {block, std::size_t(length)};
}

void SetLoopMode(int on) { worx().loop = on != 0; }

int PlayCMFBlock(std::span<const u8> song) {
  Machine& m = machine();
  Worx& w = worx();
  if (!w.started) return 0;
  disable();
  // The old song stops before the new one is loaded, so a refused image leaves silence and the
  // idle timer rate.
  stop_song(w);
  if (!w.song) w.song = std::make_unique<CmfSong>(m);
  const bool ok = w.song->load(song);
  if (ok) {
    w.song_playing = true;
    set_timer(w, kTimerInputHz / w.song->ticks_per_second());
  }
  enable();
  return ok ? 1 : 0;
}

void StopSequence() {
  Worx& w = worx();
  disable();
  stop_song(w);
  enable();
}

WorxStatus worx_status() {
  const Worx& w = worx();
  return {w.started, w.count, w.chain_every, w.song_playing, w.fm_volume, w.master_volume};
}

Isr worx_timer_handler() { return &worx_int8; }

}  // namespace pc

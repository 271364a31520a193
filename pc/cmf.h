// Creative Music File songs on the FM chip, one clock tick of the song at a time. The sound
// kits' drivers own the timing: they call tick() at the song's clock rate from their timer
// routine. The events are read by libadplug's player, whose register writes go to the chip's
// ports.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "pc/types.h"

class CcmfPlayer;

namespace pc {

class Machine;

// The header fields a driver needs (offsets from the start of the file).
struct CmfHeader {
  u16 instrument_offset;  // 06h
  u16 music_offset;       // 08h
  u16 ticks_per_second;   // 0Ch
  u16 instrument_count;   // 24h: a byte in version 1.0, a word in 1.1
};

inline constexpr std::size_t kCmfInstrumentBytes = 16;  // 11 register values and 5 spare

// The music data in the one form the player reads exactly: every event with its status byte,
// note-offs as note-ons of velocity 0, program numbers below 128, and an end-of-track event
// closing it. Events the player does not act on (key and channel pressure, system exclusive
// and meta events) are dropped with their time kept, and a first delay of 0 becomes 1 (a song
// starts, and starts over, one tick after its timer). Nothing when the data is damaged: an
// event cut short, a data byte of 80h or more, a delay longer than 4 bytes, or no time at all.
std::optional<std::vector<u8>> cmf_events(std::span<const u8> music);

// The header of a file image, or nothing when the image is not a song this player takes:
// no "CTMF" signature, a version other than 1.0 or 1.1, an instrument block or a music block
// that lies outside the image, or fewer than 19 clock ticks a second (a timer count above
// 65535) or none.
std::optional<CmfHeader> cmf_header(std::span<const u8> image);

class CmfSong {
 public:
  explicit CmfSong(Machine& m);
  ~CmfSong();
  CmfSong(const CmfSong&) = delete;
  CmfSong& operator=(const CmfSong&) = delete;

  // Takes a whole file image; false (and nothing loaded) when cmf_header or cmf_events refuses
  // it.
  bool load(std::span<const u8> image);
  // Takes a song given as its parts, as a driver is handed them: `count` instrument records of
  // 16 bytes, the music data up to the end of the song, and its clock ticks a second.
  bool load_parts(std::span<const u8> instruments, int count, std::span<const u8> music,
                  u16 ticks_per_second);
  bool loaded() const { return player_ != nullptr; }
  u16 ticks_per_second() const { return ticks_per_second_; }

  // One clock tick of the song: the events that fall due now reach the chip. Returns false on
  // the tick where the song reached its end; the next tick starts it again from its beginning.
  bool tick();
  // Back to the beginning of the song.
  void rewind();
  // Every note off, dying away at once, and the rhythm section quiet; the song stays loaded
  // (starting it again sets its instruments anew).
  void silence();
  // Ticks until the next event.
  u32 wait() const { return wait_; }

 private:
  class Chip;
  u32 delay_now() const;

  Machine& m_;
  std::unique_ptr<Chip> chip_;
  std::unique_ptr<CcmfPlayer> player_;
  std::vector<u8> image_;
  u16 ticks_per_second_ = 0;
  u32 wait_ = 0;
};

}  // namespace pc

/*
 * Rebuilds a CMF song as a private file image, has libadplug's player read it from memory, and
 * plays it by counting clock ticks. load() checks the header and passes the pieces to
 * load_parts(), which puts the events through cmf_events() and writes the new image. From then on
 * tick() counts wait_ down, lets the player perform what is due, and asks it for the next delay;
 * its register writes reach the ports through Chip. A failed load leaves no player, and tick() and
 * rewind() then do nothing.
 */
#include "pc/cmf.h"

#include <adplug/cmf.h>
#include <adplug/fprovide.h>
#include <adplug/opl.h>
#include <binstr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "pc/machine.h"
#include "pc/opl.h"

namespace pc {

namespace {

constexpr std::size_t kHeader10 = 0x25;  // version 1.0: the instrument count is a byte
constexpr std::size_t kHeader11 = 0x28;  // version 1.1: a word, then the tempo word
// The lowest rate whose timer count, 1193180 / rate, fits 16 bits.
constexpr u16 kMinTicksPerSecond = 19;
// The player indexes its instrument table with any byte the music data holds; the copy it gets
// always has this many records, the song's own repeated, so every index lands in the table.
constexpr int kPlayerInstruments = 256;
// Bit 5 of registers B0h to B8h, which keeps a channel's note sounding.
constexpr u8 kKeyOn = 0x20;
constexpr u8 kRhythm = 0xBD;

// One plain tone for a song that brings no instruments of its own.
constexpr std::array<u8, kCmfInstrumentBytes> kPlainInstrument = {
    0x01, 0x01, 0x10, 0x00, 0xF0, 0xF0, 0x77, 0x77, 0x00, 0x00, 0x06, 0, 0, 0, 0, 0};

// Little-endian, with no bounds check: the caller must know that at + 1 lies inside.
u16 get16(std::span<const u8> b, std::size_t at) { return u16(b[at] | b[at + 1] << 8); }

void put16(std::vector<u8>& b, std::size_t at, u16 v) {
  b[at] = u8(v);
  b[at + 1] = u8(v >> 8);
}

// Writes seven bits a byte, highest group first, with bit 7 set on all but the last. 200 is 1 *
// 128 + 72, so it becomes 81h 48h; 0 still takes one byte. The clamp to 28 bits keeps the groups
// within the four-byte buffer.
void put_vlq(std::vector<u8>& out, u32 v) {
  v = std::min<u32>(v, 0x0FFFFFFF);
  u8 bytes[4];
  int n = 0;
  do {
    bytes[n++] = u8(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  while (n > 1) out.push_back(u8(bytes[--n] | 0x80));
  out.push_back(bytes[0]);
}

// Serves the same bytes whatever name is asked for. The streams read the vector's own storage, so
// it must not be resized while one is open; open() allocates a stream and close() frees it.
class MemoryFile : public CFileProvider {
 public:
  explicit MemoryFile(std::vector<u8>& bytes) : bytes_(bytes) {}
  binistream* open(std::string) const override {
    auto* s = new binisstream(bytes_.data(), bytes_.size());
    // Matches the byte order put16 writes.
    s->setFlag(binio::BigEndian, false);
    s->setFlag(binio::FloatIEEE);
    return s;
  }
  void close(binistream* f) const override { delete f; }

 private:
  std::vector<u8>& bytes_;
};

}  // namespace

// The player's register writes go to the chip's ports, as a driver's would.
class CmfSong::Chip : public Copl {
 public:
  explicit Chip(Machine& m) : m_(m) { currType = TYPE_OPL2; }
  void write(int reg, int val) override {
    // The chip's registers cannot be read back, so the last values are kept here for init() and
    // mute() to change single bits.
    regs_[std::size_t(reg & 0xFF)] = u8(val);
    m_.port_out(Opl::kAddressPort, u8(reg));
    m_.port_out(Opl::kDataPort, u8(val));
  }
  // The player calls this when a song starts over: every note stops.
  void init() override {
    // Clearing just the key bit leaves the pitch alone while the note dies away.
    for (int ch = 0; ch < 9; ++ch) write(0xB0 + ch, regs_[0xB0 + std::size_t(ch)] & ~kKeyOn);
    // Keeps the two depth bits and clears rhythm mode and the five drums.
    write(kRhythm, regs_[kRhythm] & 0xC0);
  }
  // Every note stops and dies away at once (the fastest release on every operator).
  void mute() {
    // Operator offsets have gaps: 6, 7, 14 and 15 belong to no operator. The low four bits hold
    // the release rate and the sustain level above them is kept. This comes before init() so that
    // the notes are released at the new rate.
    for (int op : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21})
      write(0x80 + op, regs_[0x80 + std::size_t(op)] | 0x0F);
    init();
  }

 private:
  Machine& m_;
  std::array<u8, 256> regs_{};
};

std::optional<std::vector<u8>> cmf_events(std::span<const u8> music) {
  std::vector<u8> out;
  std::size_t pos = 0;
  u32 delay = 0;  // time not yet written out
  // Counts all time, that of dropped events included. A song with none would start over endlessly
  // without a pause.
  std::uint64_t total = 0;
  bool first = true;
  u8 running = 0;
  // Reads a variable-length number; fails if the data runs out or a fourth byte still asks for
  // more.
  auto vlq = [&](u32& v) {
    v = 0;
    for (int i = 0; i < 4 && pos < music.size(); ++i) {
      const u8 b = music[pos++];
      v = (v << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  };
  // Takes n data bytes; a status byte among them means the event was cut short.
  auto data = [&](std::size_t n, u8* to) {
    for (std::size_t i = 0; i < n; ++i) {
      if (pos >= music.size() || music[pos] >= 0x80) return false;
      to[i] = music[pos++];
    }
    return true;
  };
  // Writes an event with all the time gathered since the last one written. A dropped event after 5
  // ticks and a note 3 ticks later give the note a delay of 8.
  auto emit = [&](std::initializer_list<u8> bytes) {
    if (first) delay = std::max<u32>(delay, 1);
    first = false;
    put_vlq(out, delay);
    delay = 0;
    out.insert(out.end(), bytes);
  };
  while (pos < music.size()) {
    u32 d = 0;
    if (!vlq(d)) return std::nullopt;
    // The sum of several delays can pass what four bytes hold, so it stops at that limit.
    delay = u32(std::min<std::uint64_t>(std::uint64_t(delay) + d, 0x0FFFFFFF));
    total += d;
    // A delay with no event after it is kept and goes to the closing event.
    if (pos >= music.size()) break;
    u8 status = music[pos];
    if (status >= 0x80) {
      ++pos;
      // A channel status stays in force for later events that omit theirs. F0h to F7h cancel it;
      // F8h and above leave it as it was.
      if (status < 0xF8) running = status < 0xF0 ? status : 0;
    } else if (running != 0) {
      status = running;
    } else {
      return std::nullopt;
    }
    u8 b[2] = {0, 0};
    const u8 ch = status & 0x0F;
    switch (status & 0xF0) {
      case 0x80:
        if (!data(2, b)) return std::nullopt;
        emit({u8(0x90 | ch), b[0], 0});
        continue;
      case 0x90:
      case 0xB0:
      case 0xE0:
        if (!data(2, b)) return std::nullopt;
        emit({status, b[0], b[1]});
        continue;
      case 0xC0:
        if (!data(1, b)) return std::nullopt;
        emit({status, b[0]});
        continue;
      // Read past and not written; the delay stays pending for the next event.
      case 0xA0:
        if (!data(2, b)) return std::nullopt;
        continue;
      case 0xD0:
        if (!data(1, b)) return std::nullopt;
        continue;
      default:
        break;
    }
    // System messages.
    if (status == 0xFF) {
      u32 length = 0;
      if (pos >= music.size()) return std::nullopt;
      const u8 type = music[pos++];
      // End of track: leaves the loop, and whatever follows is ignored.
      if (type == 0x2F) break;
      // Compared with the bytes left rather than added to pos, so a huge length cannot run past
      // the end.
      if (!vlq(length) || length > music.size() - pos) return std::nullopt;
      pos += length;
    } else if (status == 0xF0 || status == 0xF7) {
      u32 length = 0;
      if (!vlq(length) || length > music.size() - pos) return std::nullopt;
      pos += length;
    } else if (status == 0xFC) {
      break;
    } else {
      // The remaining system messages are skipped by their fixed sizes: two data bytes for F2h,
      // one for F1h and F3h, none otherwise.
      const std::size_t n = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
      if (!data(n, b)) return std::nullopt;
    }
  }
  if (total == 0) return std::nullopt;
  // However the input ended, the song gets one closing event, carrying any time left over.
  emit({0xFF, 0x2F, 0x00});
  return out;
}

std::optional<CmfHeader> cmf_header(std::span<const u8> image) {
  if (image.size() < kHeader10 || std::memcmp(image.data(), "CTMF", 4) != 0) return std::nullopt;
  const u16 version = get16(image, 4);
  if (version != 0x0100 && version != 0x0101) return std::nullopt;
  if (version == 0x0101 && image.size() < kHeader11) return std::nullopt;
  CmfHeader h{};
  h.instrument_offset = get16(image, 0x06);
  h.music_offset = get16(image, 0x08);
  h.ticks_per_second = get16(image, 0x0C);
  h.instrument_count = version == 0x0100 ? image[0x24] : get16(image, 0x24);
  // The block may end exactly at the end of the image, while the music below needs at least one
  // byte.
  if (std::size_t(h.instrument_offset) + std::size_t(h.instrument_count) * kCmfInstrumentBytes >
      image.size())
    return std::nullopt;
  if (h.music_offset >= image.size()) return std::nullopt;
  // At 19 the timer count is 62798; at 18 it would be 66287, more than 16 bits hold.
  if (h.ticks_per_second < kMinTicksPerSecond) return std::nullopt;
  return h;
}

CmfSong::CmfSong(Machine& m) : m_(m), chip_(std::make_unique<Chip>(m)) {}

// Defined here, where Chip and CcmfPlayer are complete types, as the unique_ptr members need. The
// player is destroyed before the chip it writes to.
CmfSong::~CmfSong() = default;

bool CmfSong::load(std::span<const u8> image) {
  const std::optional<CmfHeader> h = cmf_header(image);
  if (!h) {
    // A refused image also unloads the song that was there.
    player_.reset();
    return false;
  }
  return load_parts(image.subspan(h->instrument_offset, h->instrument_count * kCmfInstrumentBytes),
                    h->instrument_count, image.subspan(h->music_offset), h->ticks_per_second);
}

bool CmfSong::load_parts(std::span<const u8> instruments, int count, std::span<const u8> music,
                         u16 ticks_per_second) {
  // The old song goes first, so any failure below leaves nothing loaded.
  player_.reset();
  // A count of 0 is accepted and gets the plain tone; the sign is tested before the cast would
  // turn it into a huge number.
  if (count < 0 || std::size_t(count) * kCmfInstrumentBytes > instruments.size() ||
      ticks_per_second < kMinTicksPerSecond)
    return false;
  const std::optional<std::vector<u8>> events = cmf_events(music);
  if (!events) return false;

  // The player gets a file of its own: a version 1.1 header, the instrument table and the
  // music data.
  const std::size_t music_at = kHeader11 + kPlayerInstruments * kCmfInstrumentBytes;
  // Header fields not set below stay 0. The music starts at 40 + 256 * 16 = 4136, which fits its
  // 16-bit field.
  image_.assign(music_at, 0);
  std::memcpy(image_.data(), "CTMF", 4);
  // Version 1.1 is needed because a count of 256 does not fit the single byte of 1.0.
  put16(image_, 0x04, 0x0101);
  put16(image_, 0x06, u16(kHeader11));
  put16(image_, 0x08, u16(music_at));
  put16(image_, 0x0A, 48);
  put16(image_, 0x0C, ticks_per_second);
  put16(image_, 0x24, kPlayerInstruments);
  for (int i = 0; i < kPlayerInstruments; ++i) {
    u8* to = image_.data() + kHeader11 + std::size_t(i) * kCmfInstrumentBytes;
    if (count > 0) {
      // With 3 instruments, index 5 gets record 2. Records past the 256th are left out.
      std::memcpy(to, instruments.data() + std::size_t(i % count) * kCmfInstrumentBytes,
                  kCmfInstrumentBytes);
    } else {
      std::memcpy(to, kPlainInstrument.data(), kCmfInstrumentBytes);
    }
  }
  image_.insert(image_.end(), events->begin(), events->end());

  auto player = std::make_unique<CcmfPlayer>(chip_.get());
  if (!player->load("song.cmf", MemoryFile(image_))) return false;
  player_ = std::move(player);
  ticks_per_second_ = ticks_per_second;
  // Needs player_ and the tick rate in place, since delay_now() uses both.
  wait_ = delay_now();
  return true;
}

// The player gives its next delay as a rate in hertz; this turns it back into ticks: 120 a second
// at 40 Hz is 3. Rounding absorbs the floating-point error, and the result is at least 1.
u32 CmfSong::delay_now() const {
  const double refresh = player_->getrefresh();
  if (!(refresh > 0)) return 1;
  return u32(std::max(1.0, std::round(double(ticks_per_second_) / refresh)));
}

bool CmfSong::tick() {
  if (!player_) return true;
  // A wait of 3 means two ticks that just count and a third that plays.
  if (wait_ > 1) {
    --wait_;
    return true;
  }
  const bool going = player_->update();
  // Rewound on the same tick, so the new wait is measured from the beginning of the song.
  if (!going) player_->rewind(0);
  wait_ = delay_now();
  return going;
}

void CmfSong::rewind() {
  if (!player_) return;
  player_->rewind(0);
  wait_ = delay_now();
}

// The position and the wait are unchanged, so further ticks would play on from here.
void CmfSong::silence() { chip_->mute(); }

}  // namespace pc

#include "sound/speaker.h"

#include <algorithm>

#include "pc/api.h"
#include "pc/dos.h"
#include "sound/library_file.h"

namespace rysa {

s16* freq = nullptr;
s16* dur = nullptr;
s16 soundlen = 0;
s16 soundptr = 0;
s16 soundcount = 0;
s16 makesound = 0;
s16 notepriority = 0;
s16 oldfreq = -1;
s16 soundoff = 1;

namespace {

constexpr s16 kNoInstrument = -1;
constexpr u32 kSpeakerClock = 1193181;
constexpr u16 kLowestTone = 18;

// Each entry is written before it is counted, and the queue starts once it holds one.
void append(s16 f, s16 d) {
  freq[soundlen] = f;
  dur[soundlen] = d;
  soundlen = s16(soundlen + 1);
  makesound = 1;
}

// The base tone of a note. A negative note (outside the note table) gives 0, which holds the
// tone that sounds, like the table's own 0 entries.
u16 note_freq(int index) {
  if (index < 0 || index >= int(sounds::notetable.size())) return 0;
  return sounds::notetable[std::size_t(index)];
}

}  // namespace

void sampadd(s16 k, s16 count, s16 steplen, s16 note) {
  const std::span<const u8> table = speakerqueue.instruments();
  const s32 base = note_freq(note + 16);
  // A count beyond the instrument's row is held to the row.
  count = std::min<s16>(count, sounds::kSteps);
  for (s16 i = 0; i == 0 || (i < count && soundlen < speakerqueue.limit); ++i) {
    const s16 m = sounds::factor(table, k, i);
    append(m == sounds::kSilentStep ? s16(-1) : s16(u16(u32((s32(m) * base) >> 10))), steplen);
  }
}

void soundadd(s16 priority, std::span<const u8> sequence) {
  if (soundoff == 1) return;
  if (makesound == 1 && priority < notepriority) return;
  makesound = 0;
  soundptr = soundlen = soundcount = 0;
  notepriority = priority;

  const std::span<const u8> table = speakerqueue.instruments();
  s16 instrument = kNoInstrument;
  std::size_t p = 0;
  // A sequence ends at a 0 where a pair would start, and also where its bytes end.
  auto at = [&](std::size_t i) -> u8 { return i < sequence.size() ? sequence[i] : 0; };
  do {
    if (at(p) == sounds::kInstrumentSwitch) {
      if (p + 2 > sequence.size()) break;
      instrument = s8(at(p + 1));
      // An instrument beyond the table (or no table) plays plain notes.
      if (instrument < 0 || instrument >= sounds::kInstruments || table.empty()) instrument = kNoInstrument;
      p += 2;
    }
    // A pair cut short by the end of the bytes ends the sequence.
    if (p + 2 > sequence.size()) break;
    const s16 note = s8(at(p));
    // A negative duration counts as 0.
    const s16 d = std::max<s16>(s8(at(p + 1)), 0);
    p += 2;
    const s16 t = s16(d * *speakerqueue.ticks_per_unit);
    if (instrument == kNoInstrument) {
      append(s16(note_freq(note)), t);
    } else {
      const s16 len = std::max<s16>(sounds::steplen(table, instrument), 1);
      if (t > sounds::kSteps * len) {
        speakerqueue.instrument_note(instrument, sounds::kSteps, len, note);
        append(-1, s16(t - sounds::kSteps * len));
      } else {
        speakerqueue.instrument_note(instrument, s16(u16(t) / u16(len)), len, note);
      }
    }
  } while (at(p) != 0 && soundlen < speakerqueue.limit);
}

void speaker_play(s16 priority, s16 sound) {
  if (sound >= 0 && sound < vcl::kSequences && soundmac[sound] != nullptr && freq != nullptr &&
      dur != nullptr)
    soundadd(priority, std::span<const u8>(soundmac[sound], soundmaclen[sound]));
}

void allocate_queue() {
  freq = static_cast<s16*>(pc::dos_alloc(u32(speakerqueue.entries) * 2));
  dur = static_cast<s16*>(pc::dos_alloc(u32(speakerqueue.entries) * 2));
}

void release_queue() {
  pc::dos_free(freq);
  pc::dos_free(dur);
  freq = dur = nullptr;
}

void queue_tick() {
  soundcount = s16(soundcount - 1);
  if (soundcount > 0) return;
  if (soundptr >= soundlen) {
    makesound = 0;
    speaker_silent();
    return;
  }
  const s16 f = freq[soundptr];
  if (f == -1) {
    speaker_silent();
  } else {
    if (f != oldfreq) speaker_tone(u16(f));
    oldfreq = f;
  }
  soundcount = dur[soundptr];
  soundptr = s16(soundptr + 1);
}

void speaker_off() { pc::outportb(0x61, u8(pc::inportb(0x61) & ~3)); }

void speaker_silent() {
  speaker_off();
  oldfreq = -1;
}

void speaker_tone(u16 f) {
  if (f <= kLowestTone) return;
  const u8 gate = pc::inportb(0x61);
  if ((gate & 3) != 3) {
    pc::outportb(0x61, u8(gate | 3));
    pc::outportb(0x43, 0xB6);
  }
  const u16 divisor = u16(kSpeakerClock / f);
  pc::outportb(0x42, u8(divisor));
  pc::outportb(0x42, u8(divisor >> 8));
}

void timerset(s16 channel, s16 mode, u16 count) {
  pc::outportb(0x43, u8(channel * 64 + mode * 2 + 0x30));
  pc::outportb(u16(0x40 + channel), u8(count));
  pc::outportb(u16(0x40 + channel), u8(count >> 8));
}

}  // namespace rysa

// Recording and playback of the controller state.
//
// File: events E0, T1, E1, ... En. An event is a flags byte (bit 0 dx1, 1 dy1, 2 fire1,
// 3 fire2, 4 key) and one signed byte per flagged value. A time below 128 is one byte; a
// larger one is (T & 7Fh) | 80h, then T >> 7.
#include "game/macro.h"

#include <cstdint>
#include <cstring>

#include "game/gamectrl.h"
#include "game/keyboard.h"
#include "game/random.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace rysa {

s16 gamecount;
u8* macptr;
u16 maclen;
u16 macofs;
s16 mactime = 1;
char macfname[32];
s16 macrecord;
s16 macplay;
s16 macabort = 1;
s16 macaborted;

namespace {

constexpr u8 kFlagDx = 0x01;
constexpr u8 kFlagDy = 0x02;
constexpr u8 kFlagFire1 = 0x04;
constexpr u8 kFlagFire2 = 0x08;
constexpr u8 kFlagKey = 0x10;

constexpr s16 kEscape = 27;
constexpr s16 kTimedKey = '[';
constexpr s16 kFrameKey = ']';
constexpr s16 kEndKey = '}';

// The flagged values in file order.
struct EventValue {
  u8 flag;
  s16* value;
};
constexpr EventValue kEventValues[] = {
    {kFlagDx, &dx1}, {kFlagDy, &dy1}, {kFlagFire1, &fire1}, {kFlagFire2, &fire2}, {kFlagKey, &key},
};

// The machine whose memory holds the buffer: a buffer of an earlier machine is dropped, not
// freed.
std::uint64_t buffer_machine;

// Recording: the last recorded values and the frame of the first event.
s16 last_dx, last_dy, last_fire1, last_fire2;
s16 rec_first;

// Playback: the frame of the first event and the time of the next one.
s16 play_first;
s16 play_next;

void release_buffer() {
  if (macptr != nullptr && pc::has_machine() && pc::machine().serial() == buffer_machine)
    pc::dos_free(macptr);
  macptr = nullptr;
}

u8* take_buffer(u32 bytes) {
  u8* block = static_cast<u8*>(pc::dos_alloc(bytes));
  if (block != nullptr) buffer_machine = pc::machine().serial();
  return block;
}

void put_byte(u8 b) {
  if (macofs < kMacroBufferSize) macptr[macofs++] = b;
}

void put_time(s16 t) {
  if (t < 128) {
    put_byte(u8(t));
  } else {
    put_byte(u8((t & 0x7F) | 0x80));
    put_byte(u8(t >> 7));
  }
}

// Bytes of the event at `at` (flags and values); 0 when the data ends inside it.
u16 event_size(u16 at) {
  const u8 flags = macptr[at];
  u16 size = 1;
  for (const EventValue& v : kEventValues)
    if (flags & v.flag) ++size;
  return u32(at) + size <= maclen ? size : 0;
}

}  // namespace

void macreset() {
  macplay = 0;
  macrecord = 0;
  release_buffer();
  macofs = 0;
  mactime = 1;
}

void stopmac() {
  macreset();
  rnd_set(kRandomMacroState);
}

void playmac(const char* name) {
  stopmac();
  macaborted = 0;
  const int handle = pc::dos_open(name, pc::kDosRead);
  if (handle < 0) return;
  const s32 length = pc::dos_file_length(handle);
  if (length < 0 || length > 0xFFFF) {  // more than the 16-bit length holds: not played
    pc::dos_close(handle);
    return;
  }
  maclen = u16(length);
  // One byte at least, so that an empty file still starts (and ends at the first poll).
  macptr = take_buffer(maclen > 0 ? maclen : 1);
  if (macptr == nullptr) {
    pc::dos_close(handle);
    return;
  }
  if (pc::dos_read(handle, macptr, maclen) != maclen) {
    release_buffer();
    pc::dos_close(handle);
    return;
  }
  macplay = 1;
  gamecount = 0;
  pc::dos_close(handle);
}

void recordmac(const char* name) {
  stopmac();
  if (std::strlen(name) >= sizeof macfname) return;  // a shortened name would be another file
  macptr = take_buffer(kMacroBufferSize);
  if (macptr == nullptr) return;
  macofs = 0;
  macrecord = 1;
  std::strcpy(macfname, name);
  gamecount = 0;
}

void macrecend() {
  if (!macrecord) return;
  const int handle = pc::dos_create(macfname);
  if (handle >= 0) {
    pc::dos_write(handle, macptr, macofs);
    pc::dos_close(handle);
  }
  stopmac();
}

void recmac() {
  if (!macrecord || macptr == nullptr) return;
  if (key == kTimedKey) {
    mactime = 0;
    key = 0;
  } else if (key == kFrameKey) {
    mactime = 1;
    key = 0;
  }
  if (key == kEndKey) {
    macrecend();
    return;
  }
  if (macofs == 0) {
    last_dx = last_dy = last_fire1 = last_fire2 = 0;
    rec_first = gamecount;
  }

  u8 flags = 0;
  if (dx1 != last_dx) flags |= kFlagDx;
  if (dy1 != last_dy) flags |= kFlagDy;
  if (fire1 != last_fire1) flags |= kFlagFire1;
  if (fire2 != last_fire2) flags |= kFlagFire2;
  if (key >= 1 && key <= 127) flags |= kFlagKey;

  if (flags != 0) {
    if (macofs != 0) {
      const s16 t = mactime ? s16(gamecount - rec_first) : s16(1);
      if (t < 0 || t > kMacroMaxTime) {  // beyond what the file's times hold
        macrecend();
        return;
      }
      put_time(t);
    }
    put_byte(flags);
    for (const EventValue& v : kEventValues)
      if (flags & v.flag) put_byte(u8(*v.value));
    last_dx = dx1;
    last_dy = dy1;
    last_fire1 = fire1;
    last_fire2 = fire2;
  }

  if (macofs >= kMacroFull) macrecend();
}

void getmac() {
  if (macptr == nullptr) {  // nothing to play
    stopmac();
    return;
  }
  if (k_pressed()) {
    const u16 typed = k_read();
    if (macabort == 0 || (macabort == 1 && typed == kEscape)) {
      stopmac();
      macaborted = 1;
      dx1 = dy1 = fire1 = fire2 = key = 0;
      return;
    }
  }
  key = 0;
  if (macofs == 0) {
    dx1 = dy1 = fire1 = fire2 = 0;
    play_first = gamecount;
    play_next = 0;
  }

  if (macofs < maclen && s16(gamecount - play_first) >= play_next) {
    const u16 size = event_size(macofs);
    if (size == 0) {
      macofs = maclen;  // the data ends inside this event: it is not applied
    } else {
      const u8 flags = macptr[macofs++];
      for (const EventValue& v : kEventValues)
        if (flags & v.flag) *v.value = s8(macptr[macofs++]);
      if (macofs < maclen) {
        const u8 low = macptr[macofs++];
        if (!(low & 0x80)) {
          play_next = low;
        } else if (macofs < maclen) {
          play_next = s16(s8(macptr[macofs++]) * 128 + (low & 0x7F));
        }
        // A time cut off by the end of the data is not used.
      }
    }
  }

  if (macofs >= maclen) stopmac();
}

}  // namespace rysa

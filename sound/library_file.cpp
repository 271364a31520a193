/*
 * Keeps the open sound library's handle and copies its header into global tables, from which
 * samples and texts are later found by number. open_library fills the tables, load_sequences
 * copies the speaker sequences into memory, and read_at fetches other data on demand while the
 * handle is open.
 */
#include "sound/library_file.h"

#include <algorithm>

#include "game/sound.h"
#include "pc/dos.h"

namespace rysa {

s32 vocposn[vcl::kSamples];
s16 voclen[vcl::kSamples];
s16 vocrate[vcl::kSamples];
s32 textposn[vcl::kTexts];
s16 textlen[vcl::kTexts];
int vocfilehandle = -1;
// Each block is allocated by load_sequences and owned here until release_sequences; null means no
// sequence.
u8* soundmac[vcl::kSequences];
u16 soundmaclen[vcl::kSequences];

namespace {

void read_header() {
  // Zeroed first, so after a short read the missing entries have length 0, which means none.
  std::array<u8, vcl::kHeaderBytes> bytes{};
  pc::dos_read(vocfilehandle, bytes.data(), u16(bytes.size()));
  const vcl::Header h = vcl::parse_header(bytes);
  std::copy(h.vocposn.begin(), h.vocposn.end(), vocposn);
  std::copy(h.voclen.begin(), h.voclen.end(), voclen);
  std::copy(h.vocrate.begin(), h.vocrate.end(), vocrate);
  std::copy(h.textposn.begin(), h.textposn.end(), textposn);
  std::copy(h.textlen.begin(), h.textlen.end(), textlen);
}

}  // namespace

// Drops the soundmac pointers without freeing them, so loaded sequences must be released first.
void clear_library() {
  std::fill(std::begin(vocposn), std::end(vocposn), -1);
  std::fill(std::begin(voclen), std::end(voclen), 0);
  std::fill(std::begin(vocrate), std::end(vocrate), 0);
  std::fill(std::begin(textposn), std::end(textposn), 0);
  std::fill(std::begin(textlen), std::end(textlen), 0);
  std::fill(std::begin(soundmac), std::end(soundmac), nullptr);
  std::fill(std::begin(soundmaclen), std::end(soundmaclen), 0);
}

void open_library(const char* name) {
  if (name == nullptr || name[0] == 0) {
    vocflag = 0;
    return;
  }
  vocfilehandle = pc::dos_open(name, pc::kDosRead);
  if (vocfilehandle < 0) {
    vocfilehandle = -1;
    vocflag = 0;
    return;
  }
  read_header();
}

void close_library() {
  if (vocfilehandle >= 0) pc::dos_close(vocfilehandle);
  vocfilehandle = -1;
}

// Returns the bytes read, 0 on failure; callers compare it with count to detect a short read.
int read_at(s32 position, void* to, u16 count) {
  if (vocfilehandle < 0 || position < 0) return 0;
  if (pc::dos_seek(vocfilehandle, position, pc::kDosSeekSet) != position) return 0;
  return std::max(0, pc::dos_read(vocfilehandle, to, count));
}

void load_sequences(s32 position, void (*no_memory)()) {
  if (vocfilehandle < 0) return;
  pc::dos_seek(vocfilehandle, position, pc::kDosSeekSet);
  // Sequences lie back to back without an index, so each must be read or skipped in full to reach
  // the next length.
  for (int n = 0; n < vcl::kSequences; ++n) {
    std::array<u8, vcl::kSequenceLengthBytes> length{};
    if (pc::dos_read(vocfilehandle, length.data(), u16(length.size())) != vcl::kSequenceLengthBytes) break;
    const u16 l = u16(vcl::get16(length, 0));
    if (l == 0) continue;
    soundmac[n] = static_cast<u8*>(pc::dos_alloc(l));
    if (soundmac[n] == nullptr) {
      if (no_memory != nullptr) no_memory();
      // Skips the bytes that found no memory, or they would be read as the next length.
      pc::dos_seek(vocfilehandle, l, pc::kDosSeekCur);
      continue;
    }
    soundmaclen[n] = u16(std::max(0, pc::dos_read(vocfilehandle, soundmac[n], l)));
  }
}

void release_sequences() {
  for (int n = 0; n < vcl::kSequences; ++n) {
    pc::dos_free(soundmac[n]);
    // Cleared so that a second call does not free the block again.
    soundmac[n] = nullptr;
    soundmaclen[n] = 0;
  }
}

}  // namespace rysa

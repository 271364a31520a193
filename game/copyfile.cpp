// File copy through a 4096-byte heap buffer.
#include "game/copyfile.h"

#include "game/defs.h"
#include "pc/dos.h"

namespace rysa {

namespace {
constexpr u16 kCopyBufferSize = 4096;
}

void copyfile(const char* src, const char* dst) {
  u8* buffer = static_cast<u8*>(pc::dos_alloc(kCopyBufferSize));
  if (buffer == nullptr) return;
  const int in = pc::dos_open(src, pc::kDosRead);
  if (in < 0) {
    pc::dos_free(buffer);
    return;
  }
  const int out = pc::dos_create(dst);
  if (out < 0) {
    pc::dos_close(in);
    pc::dos_free(buffer);
    return;
  }
  for (int got; (got = pc::dos_read(in, buffer, kCopyBufferSize)) > 0;) {
    pc::dos_write(out, buffer, u16(got));  // a short or failed write is not noticed
  }
  pc::dos_close(out);
  pc::dos_close(in);
  pc::dos_free(buffer);
}

}  // namespace rysa

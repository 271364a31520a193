// File copy through a 4096-byte heap buffer, and the safe replacement of a file.
#include "game/copyfile.h"

#include <cstring>
#include <vector>

#include "game/defs.h"
#include "pc/dos.h"

namespace rysa {

namespace {
constexpr u16 kCopyBufferSize = 4096;
constexpr const char kSideExtension[] = ".$$$";
// Side names in the order they are tried when the first is taken by a folder or a link.
constexpr const char* kSideExtensions[] = {kSideExtension, ".$$0", ".$$1", ".$$2", ".$$3", ".$$4",
                                           ".$$5", ".$$6", ".$$7", ".$$8", ".$$9"};

bool same_name(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
    const char cb = (*b >= 'a' && *b <= 'z') ? char(*b - 32) : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

// The name with its extension (from the last dot of its last component) replaced, cut to fit.
void side_with(char* out, std::size_t size, const char* name, const char* extension) {
  const std::size_t ext_len = std::strlen(extension);
  if (size < ext_len + 1) {
    if (size > 0) out[0] = 0;
    return;
  }
  std::size_t stem = std::strlen(name);
  for (std::size_t i = stem; i > 0; --i) {
    const char c = name[i - 1];
    if (c == '\\' || c == '/' || c == ':') break;
    if (c == '.') {
      stem = i - 1;
      break;
    }
  }
  const std::size_t room = size - 1;
  const std::size_t keep = stem + ext_len <= room ? stem : room - ext_len;
  std::memcpy(out, name, keep);
  std::memcpy(out + keep, extension, ext_len + 1);
}

// Copies the open file `in` into `out` through the buffer: true when `in` was read to its end
// and every write was whole.
bool copy_open(int in, int out, u8* buffer) {
  bool whole = true;
  int got;
  while ((got = pc::dos_read(in, buffer, kCopyBufferSize)) > 0)
    if (pc::dos_write(out, buffer, u16(got)) != got) whole = false;  // a full disk writes short
  return whole && got == 0;
}

}  // namespace

bool copyfile(const char* src, const char* dst) {
  u8* buffer = static_cast<u8*>(pc::dos_alloc(kCopyBufferSize));
  if (buffer == nullptr) return false;
  const int in = pc::dos_open(src, pc::kDosRead);
  if (in < 0) {
    pc::dos_free(buffer);
    return false;
  }
  const int out = pc::dos_create(dst);
  if (out < 0) {
    pc::dos_close(in);
    pc::dos_free(buffer);
    return false;
  }
  bool whole = copy_open(in, out, buffer);
  if (pc::dos_close(out) < 0) whole = false;
  pc::dos_close(in);
  pc::dos_free(buffer);
  return whole;
}

bool copyinto(const char* src, SideFile& file) {
  u8* buffer = static_cast<u8*>(pc::dos_alloc(kCopyBufferSize));
  if (buffer == nullptr) return false;
  const int in = pc::dos_open(src, pc::kDosRead);
  const bool whole = in >= 0 && copy_open(in, file.handle, buffer);
  if (in >= 0) pc::dos_close(in);
  pc::dos_free(buffer);
  return whole;
}

void sidefilename(char* out, std::size_t size, const char* name) { side_with(out, size, name, kSideExtension); }

void removesidefiles(const char* name) {
  char side[kSideFileNameBytes];
  for (const char* extension : kSideExtensions) {
    side_with(side, sizeof side, name, extension);
    if (!same_name(side, name)) pc::dos_delete(side);  // refused for all but plain files no one writes
  }
}

bool replacefile(const char* side, const char* name) {
  if (same_name(side, name)) return true;
  return pc::dos_replace(side, name) >= 0;
}

bool opensidefile(SideFile& file, const char* name) {
  std::strncpy(file.name, name, sizeof file.name - 1);
  file.name[sizeof file.name - 1] = 0;
  for (const char* extension : kSideExtensions) {
    side_with(file.side, sizeof file.side, file.name, extension);
    if (same_name(file.side, file.name)) continue;
    // Made new, so that two programs never write one side file; one that a stopped save left
    // is cleared away first, one that a program writes is passed by.
    file.handle = pc::dos_create_new(file.side);
    if (file.handle == -pc::kDosFileExists) {
      const int removed = pc::dos_delete(file.side);
      file.handle = removed == 0 ? pc::dos_create_new(file.side) : removed;
    }
    if (file.handle >= 0) return true;
    file.error = file.handle;  // why this name cannot be had
  }
  file.handle = -1;
  return false;
}

bool placesidefiles(std::span<SideFile> files, PlaceFault* fault) {
  std::vector<pc::DosMove> moves;
  std::vector<std::size_t> file_of_move;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].handle < 0) continue;
    moves.push_back({files[i].side, files[i].name});
    file_of_move.push_back(i);
  }
  pc::DosReplaceFault at;
  if (const int result = pc::dos_replace_all(moves, &at); result < 0) {
    if (fault) *fault = {at.move < file_of_move.size() ? file_of_move[at.move] : 0, result, at.undone};
    // Where a name could not get its old file back, that file may wait under a side name.
    if (at.undone)
      dropsidefiles(files);
    else
      closesidefiles(files);
    return false;
  }
  // Closed at once: another program may wait to put its own files in their place.
  closesidefiles(files);
  for (SideFile& f : files) removesidefiles(f.name);
  return true;
}

void closesidefiles(std::span<SideFile> files) {
  for (SideFile& f : files) {
    if (f.handle < 0) continue;
    pc::dos_close(f.handle);
    f.handle = -1;
  }
}

void dropsidefiles(std::span<SideFile> files) {
  for (SideFile& f : files) {
    if (f.handle < 0) continue;
    pc::dos_close(f.handle);
    f.handle = -1;
    pc::dos_delete(f.side);
  }
}

}  // namespace rysa

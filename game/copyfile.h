// File copy, and the safe replacement of a file: the new contents are written into a file
// beside it and put in its place only when they are complete.
#pragma once
#include <cstddef>
#include <span>

namespace rysa {

// Copies src into dst (created, or cut to length zero). True when src was read to its end and
// every write was whole; a missing src, no buffer, or a dst that cannot be created is false.
bool copyfile(const char* src, const char* dst);

// The file beside `name` that receives its new contents: the same name with the extension
// ".$$$" (so in the same folder). Cut to fit `size`; a name that already has that extension
// gives itself.
void sidefilename(char* out, std::size_t size, const char* name);
// Removes the side files of `name` that a stopped save left (plain files no program writes).
void removesidefiles(const char* name);
// Puts the complete file `side` in place of `name` with one rename (pc::dos_replace): at every
// moment `name` is its old file or the new one. False when that fails; nothing to do when
// the two names are the same.
bool replacefile(const char* side, const char* name);

// New contents for the file `name`, written into its side file and put in its place together
// with the other files of one save: all of them or none.
inline constexpr std::size_t kSideFileNameBytes = 100;
struct SideFile {
  char name[kSideFileNameBytes] = "";
  char side[kSideFileNameBytes] = "";
  int handle = -1;  // open on the side file until it is put in place or dropped
  int error = 0;    // minus the DOS error of the last create that failed
};
// Creates the side file of `name`, made new under sidefilename's name or, when a folder, a
// link or a device has that name or a program (this one too) is writing it, under the first
// of the extensions ".$$0" to ".$$9" that can be had. A side file left by a save that was cut
// short is cleared away, so it never stops a save. False when none can be created.
bool opensidefile(SideFile& file, const char* name);
// Copies src into the open side file: true when src was read to its end and every write was
// whole.
bool copyinto(const char* src, SideFile& file);
// Why placesidefiles failed.
struct PlaceFault {
  std::size_t file = 0;  // the file at fault
  int error = 0;         // minus the DOS error
  bool undone = true;    // every name holds its old file
};
// Puts every open side file in place of its name at once (pc::dos_replace_all) and removes the
// side files that stopped saves left beside those names. True when all took their place; else
// every name keeps its old file and the side files are deleted, but where an old file could
// not be put back (`undone` false): then nothing is deleted. The side files are closed either
// way.
bool placesidefiles(std::span<SideFile> files, PlaceFault* fault = nullptr);
// Closes the side files that are open.
void closesidefiles(std::span<SideFile> files);
// Closes and deletes the side files that are open: a save given up.
void dropsidefiles(std::span<SideFile> files);

}  // namespace rysa

// File copy, and the safe replacement of a file: the new contents are written into a file
// beside it and put in its place only when they are complete.
#pragma once
#include <cstddef>

namespace rysa {

// Copies src into dst (created, or cut to length zero). True when src was read to its end and
// every write was whole; a missing src, no buffer, or a dst that cannot be created is false.
bool copyfile(const char* src, const char* dst);

// The file beside `name` that receives its new contents: the same name with the extension
// ".$$$" (so in the same folder). Cut to fit `size`; a name that already has that extension
// gives itself.
void sidefilename(char* out, std::size_t size, const char* name);
// The side file to write now: sidefilename's, unless a folder, a link or a device has that
// name; then the first of the extensions ".$$0" to ".$$9" that is free or a plain file. A
// side file left by a save that was cut short is written over, so it never stops a save.
void usablesidefilename(char* out, std::size_t size, const char* name);
// Puts the complete file `side` in place of `name` with one rename (pc::dos_replace): at every
// moment `name` is its old file or the new one. False when that fails; nothing to do when
// the two names are the same.
bool replacefile(const char* side, const char* name);

}  // namespace rysa

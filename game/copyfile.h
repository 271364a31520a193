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
// Puts the complete file `side` in place of `name`, which is deleted first; false when the
// rename fails. Does nothing when the two names are the same.
bool replacefile(const char* side, const char* name);

}  // namespace rysa

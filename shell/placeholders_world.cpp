// PLACEHOLDERS: minimal stand-ins so that a program starts, shows its windows and ends.
// Later work replaces each with the real routine of its module and deletes this file.
#include "shell/placeholders.h"

namespace rysa {

// --- world ---

void initinfo() {}
void initobjinfo() {}
void initboard() {}
void initobjs() {}

}  // namespace rysa

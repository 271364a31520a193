// PLACEHOLDERS: minimal stand-ins so that a program starts, shows its windows and ends.
// Later work replaces each with the real routine of its module and deletes this file.
#include "game/gamectrl.h"
#include "game/keyboard.h"

namespace rysa {

// --- controller ---

namespace {
bool handler_installed = false;
}

void gc_init() {
  installhandler(1);
  handler_installed = true;
}

void gc_exit() {
  if (!handler_installed) return;
  removehandler();
  handler_installed = false;
}

}  // namespace rysa

// PLACEHOLDER of the level editor: returns at once, so the main menu's editor key only redraws
// the menu. The editor module replaces this file.
#include "shell/design.h"

namespace rysa {

void design() {}

}  // namespace rysa

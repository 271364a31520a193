// The level editor.
#pragma once

namespace rysa {

// Edits boards until Escape; entered from the main menu's hidden key.
void design();

}  // namespace rysa

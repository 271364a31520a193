// The launcher's main block.
#pragma once

namespace rysa {

// Exit status 1 when started with the cursor below the third row, else 0.
int launch(int argc, char** argv);

}  // namespace rysa

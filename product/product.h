// The product's first command, `rysa`: the emulated PC runs the start-up batch file RYSA.BAT
// with the command line's parameters; it runs the launcher, then the chain batch file the
// launcher wrote starts the chosen volume program, one after another on one machine in one
// window. Without PC_DRIVE, drive C: is the user's drive (product/user_drive.h).
#pragma once
#include "pc/command.h"

namespace product {

inline constexpr const char* kStartBatch = "RYSA.BAT";

// The programs the batch files may start.
void set_programs(pc::ProgramLoader programs);

// The DOS program the machine runs: COMMAND /C RYSA.BAT with the parameters argv[1..].
int start_product(int argc, char** argv);

// The whole of `rysa`: options, the user's drive, the programs, the host.
int product_main(int argc, char** argv);

}  // namespace product

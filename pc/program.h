// Running a DOS program on the machine, and its exit.
#pragma once
#include <string>
#include <vector>

#include "pc/machine.h"

namespace pc {

using ProgramMain = int (*)(int argc, char** argv);

// Thrown by program_exit to leave the program from anywhere; run_program catches it. A host
// that ends the whole run (window closed, a script's stop) sets machine_off: then a program run
// by another (a batch file's) ends its caller too, up to the first program.
struct ProgramExit {
  int status;
  bool machine_off = false;
};

// Runs main with the DOS command line args (args[0] is the program name) and returns its
// exit status.
int run_program(Machine& m, ProgramMain main, const std::vector<std::string>& args);

// Ends the running program with a status (DOS function 4Ch).
[[noreturn]] void program_exit(int status);

}  // namespace pc

// The entry point every program's main calls: picks the host from the environment
// (host/options.h), builds the machine, runs the program and returns its exit status.
#pragma once
#include "pc/program.h"

int host_main(int argc, char** argv, pc::ProgramMain program);

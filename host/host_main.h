// The entry point every program's main calls: picks the host from the environment
// (host/options.h), builds the machine, runs the program and returns its exit status.
#pragma once
#include <string>
#include <vector>

#include "host/options.h"
#include "pc/program.h"

int host_main(int argc, char** argv, pc::ProgramMain program);

namespace host {

// Builds the machine the options describe and runs the program on it with the DOS command line
// args; throws what host_main reports.
int run_host(const HostOptions& o, const std::vector<std::string>& args, pc::ProgramMain program);

}  // namespace host

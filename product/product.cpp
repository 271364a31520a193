/*
 * Readies the drive and the program loader, then hands the host a callback that runs the start-up
 * batch file.
 */
#include "product/product.h"

#include <cstdlib>
#include <iostream>

#include "host/host_main.h"
#include "host/options.h"
#include "product/modules.h"
#include "product/user_drive.h"

namespace product {

namespace {

// Carries the loader to start_product, whose argc and argv leave no room for it; product_main sets
// it before run_host.
pc::ProgramLoader g_programs;

}  // namespace

void set_programs(pc::ProgramLoader programs) { g_programs = std::move(programs); }

int start_product(int argc, char** argv) {
  std::vector<std::string> words = {kStartBatch};
  // Skips argv[0], the program's own name: an argv of {rysa, 2} gives the words RYSA.BAT and 2.
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return pc::command(g_programs, words);
}

int product_main(int argc, char** argv) {
  try {
    const Getenv getenv = [](const char* name) -> const char* { return std::getenv(name); };
    host::HostOptions o = host::read_options(getenv);
    o.drive = product_drive(getenv, RYSA_BUILD_DRIVE, read_names(RYSA_DRIVE_LIST));
    set_programs(module_loader(program_files(RYSA_PROGRAMS_DIR, o.volume_build)));
    return host::run_host(o, host::dos_args(argc, argv), start_product);
  } catch (const std::exception& e) {
    std::cerr << "rysa: " << e.what() << "\n";
    return host::kHostErrorStatus;
  }
}

}  // namespace product

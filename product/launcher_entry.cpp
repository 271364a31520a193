// The entry point of the launcher built as a loadable module.
#include "launcher/launch.h"
#include "product/entry.h"

extern "C" RYSA_PROGRAM_ENTRY int rysa_program_main(int argc, char** argv) { return rysa::launch(argc, argv); }

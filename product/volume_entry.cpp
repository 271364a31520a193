// The entry point of a volume program built as a loadable module.
#include "product/entry.h"
#include "shell/verdan.h"

extern "C" RYSA_PROGRAM_ENTRY int rysa_program_main(int argc, char** argv) { return rysa::main(argc, argv); }

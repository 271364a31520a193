/*
 * Answers from compile-time macros; a volume program left undefined becomes an empty string.
 */
#include "tests/build_of_test.h"

#ifndef BUILD_VOLUME1_PROGRAM
#define BUILD_VOLUME1_PROGRAM ""
#endif
#ifndef BUILD_VOLUME2_PROGRAM
#define BUILD_VOLUME2_PROGRAM ""
#endif
#ifndef BUILD_VOLUME3_PROGRAM
#define BUILD_VOLUME3_PROGRAM ""
#endif

namespace rysa::test {

// BUILD_OUT_DIR has no fallback above, so compiling without it fails.
const char* build_out_dir() { return BUILD_OUT_DIR; }

const char* build_volume_program(int volume) {
  switch (volume) {
    case 1: return BUILD_VOLUME1_PROGRAM;
    case 2: return BUILD_VOLUME2_PROGRAM;
    case 3: return BUILD_VOLUME3_PROGRAM;
    default: return "";
  }
}

}  // namespace rysa::test

// What every fuzz target defines: the libFuzzer entry point over one Rig. Targets of the
// game's code use RYSA_FUZZ_TARGET; those that link no game code RYSA_FUZZ_PC_TARGET.
#pragma once
#include <cstddef>
#include <cstdint>

#include "fuzz/rig.h"

#define RYSA_FUZZ_PC_TARGET(setup, input)                                              \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    static rysa::fuzz::Rig rig(setup, input);                                          \
    rig.run(data, size);                                                               \
    return 0;                                                                          \
  }

#define RYSA_FUZZ_TARGET(setup, input)                                                     \
  RYSA_FUZZ_PC_TARGET(                                                                     \
      [] {                                                                                 \
        rysa::fuzz::forget_blocks();                                                       \
        setup();                                                                           \
      },                                                                                   \
      input)

// The one symbol a program module shows the loader (product/modules.h).
#pragma once

#define RYSA_PROGRAM_ENTRY [[gnu::visibility("default")]]
inline constexpr const char* kProgramEntry = "rysa_program_main";

// The product's programs, built as loadable modules (one file each in the build's programs
// folder). Each program keeps its state in global tables of its own, and the volumes and builds
// use the same names for them, so they cannot share one executable; loaded as modules they run
// one after another in one process, on one emulated machine and one window. Every load gives
// the program fresh tables, as a program loaded from disk has them, and the module is unloaded
// when the program has ended.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "host/options.h"
#include "pc/command.h"

namespace product {

// DOS name (upper case, with its extension) -> module file.
using ProgramFiles = std::map<std::string, std::filesystem::path>;

// The launcher and the three volume programs, RVFILE1.EXE to RVFILE3.EXE, of the given build,
// in the folder dir.
ProgramFiles program_files(const std::filesystem::path& dir, host::VolumeBuild build);

// Loads a program module; nullopt, with the reason on standard error, when it cannot.
std::optional<pc::LoadedProgram> load_program(const std::filesystem::path& file);

// Finds programs by their DOS names among files and loads them.
pc::ProgramLoader module_loader(ProgramFiles files);

}  // namespace product

/*
 * Maps DOS program names to shared objects and resolves each one's entry point when a program is
 * asked for by name. The loader keeps its own copy of the map and opens nothing until it is
 * called.
 */
#include "product/modules.h"

#include <dlfcn.h>

#include <iostream>

#include "product/entry.h"

namespace product {

ProgramFiles program_files(const std::filesystem::path& dir, host::VolumeBuild build) {
  // For volume 2, SoundBlaster gives rysa2sb.so and any other build rysa2.so; the launcher is the
  // same in both.
  const std::string suffix = build == host::VolumeBuild::SoundBlaster ? "sb" : "";
  ProgramFiles files = {{"LAUNCHER.EXE", dir / "launcher.so"}};
  for (int v = 1; v <= 3; ++v)
    files["RVFILE" + std::to_string(v) + ".EXE"] = dir / ("rysa" + std::to_string(v) + suffix + ".so");
  return files;
}

std::optional<pc::LoadedProgram> load_program(const std::filesystem::path& file) {
  // Local binding: the module's names stay its own; the machine's come from this program.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::cerr << "rysa: cannot load " << file.string() << ": " << ::dlerror() << "\n";
    return std::nullopt;
  }
  void* entry = ::dlsym(handle, kProgramEntry);
  if (!entry) {
    std::cerr << "rysa: " << file.string() << " has no " << kProgramEntry << "\n";
    ::dlclose(handle);
    return std::nullopt;
  }
  pc::LoadedProgram p;
  p.main = reinterpret_cast<pc::ProgramMain>(entry);
  // The module is unloaded when the last copy of keep goes, so main must not be called after that.
  // While a handle is open, dlopen returns the copy already loaded, its tables as they stand.
  p.keep = std::shared_ptr<void>(handle, [](void* h) { ::dlclose(h); });
  return p;
}

pc::ProgramLoader module_loader(ProgramFiles files) {
  return [files = std::move(files)](const std::string& name) -> std::optional<pc::LoadedProgram> {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return load_program(it->second);
  };
}

}  // namespace product

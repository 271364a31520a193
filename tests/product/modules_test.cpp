// The programs as modules: each one loads, and unloads whole once it has run.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "product/modules.h"

namespace product {
namespace {

TEST(Modules, EveryProgramLoadsAndIsGoneWhenReleased) {
  for (host::VolumeBuild build : {host::VolumeBuild::Worx, host::VolumeBuild::SoundBlaster}) {
    const ProgramFiles files = program_files(RYSA_PROGRAMS_DIR, build);
    EXPECT_EQ(files.size(), 4u);
    for (const auto& [name, file] : files) {
      std::optional<pc::LoadedProgram> p = load_program(file);
      ASSERT_TRUE(p) << name;
      EXPECT_NE(p->main, nullptr) << name;
      p.reset();
      // Unloaded: the next start gets the program's tables as they are at its start.
      EXPECT_EQ(::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << name;
    }
  }
}

TEST(Modules, EachBuildsVolumesAreItsOwn) {
  const ProgramFiles worx = program_files("/p", host::VolumeBuild::Worx);
  const ProgramFiles sb = program_files("/p", host::VolumeBuild::SoundBlaster);
  EXPECT_EQ(worx.at("RVFILE2.EXE"), "/p/rysa2.so");
  EXPECT_EQ(sb.at("RVFILE2.EXE"), "/p/rysa2sb.so");
  EXPECT_EQ(sb.at("LAUNCHER.EXE"), "/p/launcher.so");
}

TEST(Modules, AMissingProgramFileIsNoProgram) {
  const pc::ProgramLoader load = module_loader({{"X.EXE", "/no/such/file.so"}});
  EXPECT_FALSE(load("X.EXE"));
  EXPECT_FALSE(load("Y.EXE"));
}

}  // namespace
}  // namespace product

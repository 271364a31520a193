// Refusals of the drive shim (tests/support/drive_shim.cpp), turned on for a scope.
#pragma once
#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace drive_shim {

// Whether the program's drive calls go through the shim.
inline bool linked() { return ::dlsym(RTLD_DEFAULT, "drive_shim_linked") != nullptr; }

// Sets shim variables ("DRIVE_SHIM_FLOCK", "ENOLCK") and restores them at the end of the scope.
class Setting {
 public:
  using Values = std::vector<std::pair<std::string, std::string>>;
  Setting(const std::string& name, const std::string& value) : Setting(Values{{name, value}}) {}
  explicit Setting(const Values& values) {
    for (const auto& [name, value] : values) {
      const char* was = std::getenv(name.c_str());
      saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~Setting() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The drives the tests of saving run on: as this one is, and as other file systems are.
struct Drive {
  const char* what;
  Setting::Values refusals;
};
inline const std::vector<Drive> kDrives = {
    {"a drive as it is", {}},
    {"no name exchange (EINVAL)", {{"DRIVE_SHIM_EXCHANGE", "EINVAL"}}},
    {"no name exchange (EPERM), no locks", {{"DRIVE_SHIM_EXCHANGE", "EPERM"}, {"DRIVE_SHIM_FLOCK", "ENOLCK"}}},
    {"no exchange, no second names, no refusing renames (ENOSYS)",
     {{"DRIVE_SHIM_EXCHANGE", "ENOSYS"}, {"DRIVE_SHIM_NOREPLACE", "ENOSYS"}, {"DRIVE_SHIM_LINK", "EPERM"}}},
    {"no locks (EBADF)", {{"DRIVE_SHIM_FLOCK", "EBADF"}}},
};

}  // namespace drive_shim

/*
 * Turns environment variables into checked host options, and the process arguments into a DOS
 * command line. Each variable that is set replaces one default, and the first bad value stops the
 * reading with an exception that names it. The lookup function is passed in, so nothing here
 * touches the real environment by itself.
 */
#include "host/options.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace host {

namespace {

std::optional<std::string> value(const std::function<const char*(const char*)>& getenv, const char* name) {
  const char* v = getenv(name);
  // An empty variable counts as unset, so the default stays.
  if (!v || !*v) return std::nullopt;
  // Copied at once, since a later getenv call may overwrite the text.
  return std::string(v);
}

unsigned parse_count(const std::string& s, const char* name, unsigned lo, unsigned hi) {
  unsigned v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be the number: "12x" stops early and fails the end check, and a value too
  // large for unsigned sets ec.
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi)
    throw OptionError(std::string(name) + "=" + s + ": expected a number from " + std::to_string(lo) +
                      " to " + std::to_string(hi));
  return v;
}

}  // namespace

HostOptions read_options(const std::function<const char*(const char*)>& getenv) {
  HostOptions o;
  if (auto v = value(getenv, "PC_HOST")) {
    if (*v == "sdl") o.kind = HostKind::Sdl;
    else if (*v == "headless") o.kind = HostKind::Headless;
    else throw OptionError("PC_HOST=" + *v + ": expected sdl or headless");
  }
  if (auto v = value(getenv, "PC_DRIVE")) o.drive = *v;
  // Checked even when PC_DRIVE is unset, so the default folder has to exist too.
  if (!std::filesystem::is_directory(o.drive))
    throw OptionError("PC_DRIVE: " + o.drive.string() + " is not a folder");
  if (auto v = value(getenv, "PC_PRINTER")) o.printer = *v;
  if (auto v = value(getenv, "PC_MONO")) o.monochrome = parse_count(*v, "PC_MONO", 0, 1) == 1;
  if (auto v = value(getenv, "PC_DRIVE_FREE"))
    o.drive_free = parse_count(*v, "PC_DRIVE_FREE", 0, 4000000000u);
  if (auto v = value(getenv, "PC_PRINTER_OFFLINE"))
    o.printer_offline = parse_count(*v, "PC_PRINTER_OFFLINE", 0, 1) == 1;
  if (auto v = value(getenv, "PC_BUILD")) {
    if (*v == "worx") o.volume_build = VolumeBuild::Worx;
    else if (*v == "sb") o.volume_build = VolumeBuild::SoundBlaster;
    else throw OptionError("PC_BUILD=" + *v + ": expected worx or sb");
  }
  if (auto v = value(getenv, "PC_SCRIPT")) o.script = *v;
  if (auto v = value(getenv, "PC_OUT")) o.out = *v;
  if (auto v = value(getenv, "PC_SDL_SHOT")) o.sdl_shot = *v;
  if (auto v = value(getenv, "PC_SDL_QUIT_MS")) o.sdl_quit_ms = parse_count(*v, "PC_SDL_QUIT_MS", 1, 86400000);
  if (auto v = value(getenv, "PC_SDL_SCALE")) o.sdl_scale = int(parse_count(*v, "PC_SDL_SCALE", 1, 8));
  return o;
}

std::vector<std::string> dos_args(int argc, char** argv) {
  std::vector<std::string> args;
  std::string name = argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "";
  // toupper is undefined for negative values, which a plain char can hold, hence the cast.
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  // Added even when empty, so that args[0] exists for the callers.
  args.push_back(name);
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace host

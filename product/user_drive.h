// The user's drive C: for the product: a folder in the user's data folder that keeps
// configuration, high scores and saved games from run to run, with the volumes' own files put
// there from the build.
#pragma once
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace product {

using Getenv = std::function<const char*(const char*)>;

// The product's folder in the user's data folder: $XDG_DATA_HOME/rysa, or
// $HOME/.local/share/rysa when XDG_DATA_HOME is unset, empty or not an absolute path. Throws
// host::OptionError when neither can be used.
std::filesystem::path data_folder(const Getenv& getenv);

// The drive folder and the record of the volume files put there, inside the data folder.
inline std::filesystem::path drive_in(const std::filesystem::path& data) { return data / "drive"; }
inline std::filesystem::path record_in(const std::filesystem::path& data) { return data / "volume-files"; }

// The names of the volumes' own files, one a line, as the build lists them.
std::vector<std::string> read_names(const std::filesystem::path& list);

// Puts the volumes' own files `names` from the build's drive folder `from` into the drive folder
// `to`: a file missing there, or one whose build copy has changed since it was last put there
// (the record file says what was put), is written beside its place and put there with one
// rename; a name the build has not made is passed over. A file the user changed or made is
// never written over: when the build has a new copy for it, `notes` says which file was not put
// in place and why. Nothing else in `to` is touched: configuration, saved games, captures,
// batch files. Creates `to` when needed. Refreshes of the same drive may run at once (two
// products started together): each writes beside the files under names of its own, and every
// file ends whole. Throws std::runtime_error when a file cannot be written.
void refresh_volume_files(const std::filesystem::path& from, const std::vector<std::string>& names,
                          const std::filesystem::path& to, const std::filesystem::path& record,
                          std::ostream& notes);

// The folder that is drive C: for the product: the one PC_DRIVE names, as it is; without
// PC_DRIVE, the drive in the user's data folder, with the volumes' files `names` from the
// build's drive folder `build_drive` put there first (what was kept is said on stderr).
std::filesystem::path product_drive(const Getenv& getenv, const std::filesystem::path& build_drive,
                                    const std::vector<std::string>& names);

}  // namespace product

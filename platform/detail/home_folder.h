// The user's folders on POSIX, for the files the tool keeps there (settings, journal).
#pragma once

#include <filesystem>

namespace korvel {

// $HOME, else the password database's home of this user; empty when neither names one (the
// files then go below the folder the tool runs in).
std::filesystem::path HomeFolder();

// $`variable` when it names an absolute folder (the base-directory rules ignore a relative
// one), else `fallback` below the home folder: XdgFolder("XDG_STATE_HOME", ".local/state").
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback);

}  // namespace korvel

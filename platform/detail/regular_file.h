// The plain files the tool keeps (the settings file, the journal) and their companions
// ("<file>.lock", "<file>.tmp") on disk: only regular files are opened, never a FIFO, folder,
// device or socket put in their place, and a linked file is followed only to a regular file
// of this user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/fds/unique_fd.h"

namespace korvel {

// "<path>: <why>" for an error number: the one place the store turns errno into words.
std::string PathProblem(const std::filesystem::path& path, int error);

// A regular file opened, or why not: `error` is the open's errno (0 when something other
// than a regular file is there) and `problem` says it in words.
struct OpenedFile {
  UniqueFd fd;
  int error = 0;
  std::string problem;
};

// Opens `path` with `flags`, adding O_NONBLOCK (a FIFO must not block the open), O_NOCTTY
// and O_CLOEXEC, and keeps it only when fstat says it is a regular file.
OpenedFile OpenRegularFile(const std::filesystem::path& path, int flags, unsigned mode = 0);

// Removes a "<file>.tmp" a writer that died left behind; false with `problem` when something
// other than a regular file is there, which is never removed.
bool RemoveLeftover(const std::filesystem::path& path, std::string& problem);

// The file a write replaces: `file` itself, or the regular file of this user that a symbolic
// link at `file` leads to (so the link stays a link). Nothing, with `problem`, for a link to
// anything else: a device, a FIFO, a folder, a file of another user, nothing at all.
std::optional<std::filesystem::path> WriteTarget(const std::filesystem::path& file,
                                                 std::string& problem);

// Why `file`, a symbolic link that leads nowhere, cannot be read; nothing when it is no such link.
std::optional<std::string> DanglingLinkProblem(const std::filesystem::path& file);

}  // namespace korvel

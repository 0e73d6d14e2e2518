// The registry file on disk: read without any lock or write access, changed by
// read-modify-write under an exclusive lock and replaced atomically.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/detail/registry/reg_file.h"
#include "platform/registry.h"

namespace korvel {

enum class RegFileState {
  Missing,      // no file (or no folder): an empty registry
  Parsed,       // read and understood
  Unparseable,  // read, but not a .reg file we can understand, or too large
  Unreadable,   // there, but cannot be read: a folder, no permission, an I/O error
};

struct RegFileRead {
  RegFileState state = RegFileState::Missing;
  RegDocument document;  // empty unless Parsed
  std::string problem;   // why the file is Unparseable or Unreadable
};

// Follows a symbolic link; a dangling one, or anything but a regular file, is Unreadable.
RegFileRead ReadRegFile(const std::filesystem::path& file);

// Whether this process may replace the file: a link at it leads to a regular file of this
// user, and that file (when there) and its folder are writable; Failed with why not.
RegistryResult<void> MayWriteRegFile(const std::filesystem::path& file);

// Gives `change` the current document under the lock "<file>.lock" and, when it
// gives true, writes the result through "<file>.tmp", fsync and rename. A file that
// cannot be read or parsed is never replaced; a link is followed only to a regular
// file of this user, and the lock and temporary file go beside that file. Failed with
// why ("<path>: <cause>") when the file is as it was.
RegistryResult<void> UpdateRegFile(const std::filesystem::path& file,
                                   const std::function<bool(RegDocument&)>& change);

}  // namespace korvel

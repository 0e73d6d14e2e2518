// What each OS gives the journal's files; the order in which they are used, the same on
// every OS, is journal_file.cpp's. Private to the journal's seam.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/journal_file.h"

namespace korvel::journal_os {

// The journal's lock, exclusive for a writer and shared for a reader, held while this lives.
class JournalLock {
 public:
  virtual ~JournalLock() = default;
  // Empty once the lock is held.
  virtual const std::string& problem() const = 0;
};
std::unique_ptr<JournalLock> LockJournal(const std::filesystem::path& folder, bool exclusive);

// One of the journal's files open for reading, with its size when it was opened.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  virtual std::uint64_t size() const = 0;
  // Up to `count` bytes from `offset` into `buffer`: how many were read, or -1 with `problem`.
  virtual std::int64_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count,
                              std::string& problem) = 0;
};
// The file at `path` for reading; null with an empty `problem` when nothing is there.
std::unique_ptr<ReadableFile> OpenForReading(const std::filesystem::path& path,
                                             std::string& problem);

// A step refused: the file and the OS's cause, "<file>: <cause>".
inline Unexpected<JournalError> Refused(std::string problem) {
  return Unexpected(JournalError{std::move(problem)});
}

JournalWrite MakeFolder(const std::filesystem::path& folder);
// Under the lock: the journal moves aside when `line` would take it past `rotateAt`.
JournalWrite RotateIfFull(const std::filesystem::path& folder, std::size_t line,
                          std::uint64_t rotateAt);
JournalWrite WriteLine(const std::filesystem::path& path, std::string_view line);

}  // namespace korvel::journal_os

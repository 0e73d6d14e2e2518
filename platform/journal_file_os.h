// What each OS gives the journal's files; the order in which they are used, the same on
// every OS, is journal_file.cpp's. Only the platform floor includes this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace korvel::journal_os {

// The journal's lock, exclusive for a writer and shared for a reader, held while this lives.
class JournalLock {
 public:
  virtual ~JournalLock() = default;
  // Empty once the lock is held.
  virtual const std::string& problem() const = 0;
};
std::unique_ptr<JournalLock> LockJournal(const std::filesystem::path& folder, bool exclusive);

// Each returns the problem as "<file>: <cause>", empty when done.
std::string MakeFolder(const std::filesystem::path& folder);
// Under the lock: the journal moves aside when `line` would take it past `rotateAt`.
std::string RotateIfFull(const std::filesystem::path& folder, std::size_t line,
                         std::uint64_t rotateAt);
std::string WriteLine(const std::filesystem::path& path, std::string_view line);
// Appends the file's bytes to `text`; a missing file adds nothing.
bool ReadWhole(const std::filesystem::path& path, std::string& text, std::string& problem);

}  // namespace korvel::journal_os

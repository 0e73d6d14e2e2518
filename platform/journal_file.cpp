// The journal's files, in the same order on every OS: the lock, the move at the size bound,
// one write of one line; the OS's part is in journal_file_<os>.cpp.
#include "platform/journal_file.h"

#include "platform/journal_file_os.h"

namespace korvel {

namespace fs = std::filesystem;

JournalWrite AppendJournalLine(const fs::path& folder, std::string_view line,
                               std::uint64_t rotateAt) {
  if (std::string problem = journal_os::MakeFolder(folder); !problem.empty())
    return {problem};
  const auto lock = journal_os::LockJournal(folder, true);
  if (!lock->problem().empty())
    return {lock->problem()};
  if (std::string problem = journal_os::RotateIfFull(folder, line.size(), rotateAt);
      !problem.empty())
    return {problem};
  return {journal_os::WriteLine(folder / kJournalFileName, line)};
}

JournalText ReadJournal(const fs::path& folder) {
  JournalText read;
  std::error_code error;
  if (!fs::exists(folder, error))
    return read;  // nothing journaled yet
  // Shared, so a move between the two reads cannot lose or double lines; a lock that cannot
  // be had (a folder the reader may not write) does not keep the lines from being read.
  const auto lock = journal_os::LockJournal(folder, false);
  for (const char* name : {kOlderJournalFileName, kJournalFileName}) {
    if (!journal_os::ReadWhole(folder / name, read.text, read.problem))
      return read;
  }
  return read;
}

}  // namespace korvel

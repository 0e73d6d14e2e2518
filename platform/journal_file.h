// The journal's files: where they live, one whole line appended at a time under a lock that
// every writer on the machine shares, the move to the older file at the size bound, and the
// text of both read back. One backend per OS.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel {

// The journal's folder: on Linux $XDG_STATE_HOME/korvel-tools (an absolute one only, as the
// base-directory rules ask), else ~/.local/state/korvel-tools; on Windows the user's local
// application data, VORDA\KORVEL Tools.
std::filesystem::path DefaultJournalFolder();

inline constexpr char kJournalFileName[] = "journal.jsonl";
inline constexpr char kOlderJournalFileName[] = "journal.1.jsonl";
// Taken by every writer, and by a reader, so no line is cut and no move falls mid-read.
inline constexpr char kJournalLockName[] = "journal.lock";

// Years of a busy bench's lines, yet a file a spreadsheet or an editor still opens at once.
inline constexpr std::uint64_t kJournalRotateBytes = std::uint64_t{8} << 20;

namespace timing {
// A writer holds the lock for one write of one line; waiting longer means a stuck process,
// and the window must not stay frozen behind it.
inline constexpr std::chrono::milliseconds kJournalLockWait{1000};
// How often that wait tries the lock again.
inline constexpr std::chrono::milliseconds kJournalLockPoll{2};
}  // namespace timing

// What became of an append: done, or the cause it was not, as "<file>: <cause>".
struct JournalWrite {
  std::string problem;  // empty: done

  bool Done() const { return problem.empty(); }
};

// Appends `line` (one whole line, its newline included) to journal.jsonl in `folder` with a
// single write, under the journal's lock, making the folder when it is missing. A journal the
// line would take past `rotateAt` bytes first becomes journal.1.jsonl, replacing an older one.
// A write that fails leaves the file as it was.
JournalWrite AppendJournalLine(const std::filesystem::path& folder, std::string_view line,
                               std::uint64_t rotateAt = kJournalRotateBytes);

// Both files' text, the older first; a file that is not there reads as empty.
struct JournalText {
  std::string text;
  std::string problem;  // empty: read

  bool Done() const { return problem.empty(); }
};
JournalText ReadJournal(const std::filesystem::path& folder);

}  // namespace korvel

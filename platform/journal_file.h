// The journal's files: where they live, one whole line appended at a time under a lock that
// every writer on the machine shares, the move to the older file at the size bound, and the
// lines read back, front to back or from the newest back, in bounded memory. One backend per
// OS. The files, the lock and the older file are plain files: a symbolic link is followed
// only to a plain file of this user (POSIX; on Windows never), anything else is refused.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace korvel {

namespace journal_os {
class ReadableFile;
}  // namespace journal_os

// The journal's folder: on Linux $XDG_STATE_HOME/korvel-tools (an absolute one only, as the
// base-directory rules ask), else ~/.local/state/korvel-tools; on Windows the user's local
// application data, VORDA\KORVEL Tools.
std::filesystem::path DefaultJournalFolder();

inline constexpr char kJournalFileName[] = "journal.jsonl";
inline constexpr char kOlderJournalFileName[] = "journal.1.jsonl";
// Taken by every writer, and by a reader while it opens the files, so no line is cut and no
// move falls between the opening of the two.
inline constexpr char kJournalLockName[] = "journal.lock";

// Years of a busy bench's lines, yet a file a spreadsheet or an editor still opens at once.
inline constexpr std::uint64_t kJournalRotateBytes = std::uint64_t{8} << 20;
// No line this tool writes is longer, its newline included: a card loop writes a line per
// card, and the few texts of a line are cut before they could take it past.
inline constexpr std::size_t kJournalLineBound = std::size_t{64} << 10;
// The longest line a reader takes whole. Earlier versions kept a card loop's every card in
// its one line (about 4.8 MB for 8 hours); a longer line is passed over as damaged, so a
// reader's memory stays bounded whatever a file holds.
inline constexpr std::size_t kJournalReadLineBound = std::size_t{8} << 20;
// How far back from its end a look for an earlier line reads: both files at their bound.
inline constexpr std::uint64_t kJournalLookBackBytes = 2 * kJournalRotateBytes;

namespace timing {
// A writer holds the lock for one write of one line; waiting longer means a stuck process,
// and the window must not stay frozen behind it.
inline constexpr std::chrono::milliseconds kJournalLockWait{1000};
// How often that wait tries the lock again.
inline constexpr std::chrono::milliseconds kJournalLockPoll{2};
}  // namespace timing

// Why a line was not written: "<file>: <cause>".
struct JournalError {
  std::string problem;
  bool operator==(const JournalError&) const = default;
};
// What became of an append: done, or why not.
using JournalWrite = Result<void, JournalError>;

// Appends `line` (one whole line, its newline included) to journal.jsonl in `folder` with a
// single write, under the journal's lock, making the folder when it is missing. A journal the
// line would take past `rotateAt` bytes first becomes journal.1.jsonl, replacing an older one.
// A write that fails leaves the file as it was.
JournalWrite AppendJournalLine(const std::filesystem::path& folder, std::string_view line,
                               std::uint64_t rotateAt = kJournalRotateBytes);

// The journal's lines in order, journal.1.jsonl's first, one at a time. Both files are opened
// together under the lock and read as they were then; the lock is not held while the lines
// are read, so no writer waits for a slow reader (a pager, a full pipe).
class JournalReader {
 public:
  // `lineBound`: the longest line taken whole (smaller in tests).
  explicit JournalReader(const std::filesystem::path& folder,
                         std::size_t lineBound = kJournalReadLineBound);
  ~JournalReader();
  JournalReader(const JournalReader&) = delete;
  JournalReader& operator=(const JournalReader&) = delete;

  // The next line without its newline, valid until the next call; none at the end, and at a
  // file that cannot be read (problem() says why). A line longer than `lineBound` is passed
  // over and counted.
  std::optional<std::string_view> Next();
  // Why the journal could not be read; empty while it can.
  const std::string& problem() const { return problem_; }
  // The lines passed over for their length so far.
  std::size_t overlong() const { return overlong_; }

 private:
  bool Fill();
  std::optional<std::string_view> EndOfFile();

  std::vector<std::unique_ptr<journal_os::ReadableFile>> files_;  // the older first
  std::size_t file_ = 0;
  std::uint64_t offset_ = 0;
  std::string chunk_;
  std::size_t chunkAt_ = 0;
  std::string line_;
  bool skipping_ = false;
  std::size_t overlong_ = 0;
  std::string problem_;
  std::size_t lineBound_;
};

// The journal's lines from the newest back, at most kJournalLookBackBytes of them, each given
// to `take` until it gives true; a line longer than kJournalLineBound is passed over. Gives
// why the journal could not be read, empty when it could (or was not there).
std::string FindJournalLineBackward(const std::filesystem::path& folder,
                                    const std::function<bool(std::string_view line)>& take);

}  // namespace korvel

// The journal's files, in the same order on every OS: the lock, the move at the size bound,
// one write of one line, and the lines read back a chunk at a time; the OS's part is in
// journal_file_<os>.cpp.
#include "platform/journal_file.h"

#include <algorithm>

#include "platform/detail/journal_file/os_files.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// What one read of a file takes: large enough for few calls, small beside the line bounds.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

// Both files, the older first, opened together under a shared lock so that a move between
// the two opens cannot lose or double lines. A lock that cannot be had (a folder the reader
// may not write) does not keep the lines from being read.
std::vector<std::unique_ptr<journal_os::ReadableFile>> OpenBoth(const fs::path& folder,
                                                                std::string& problem) {
  std::vector<std::unique_ptr<journal_os::ReadableFile>> files;
  std::error_code error;
  if (!fs::exists(folder, error))
    return files;  // nothing journaled yet
  const auto lock = journal_os::LockJournal(folder, false);
  for (const char* name : {kOlderJournalFileName, kJournalFileName}) {
    auto file = journal_os::OpenForReading(folder / name, problem);
    if (!problem.empty())
      return {};
    if (file)
      files.push_back(std::move(file));
  }
  return files;
}

}  // namespace

JournalWrite AppendJournalLine(const fs::path& folder, std::string_view line,
                               std::uint64_t rotateAt) {
  if (JournalWrite made = journal_os::MakeFolder(folder); !made)
    return made;
  const auto lock = journal_os::LockJournal(folder, true);
  if (!lock->problem().empty())
    return journal_os::Refused(lock->problem());
  if (JournalWrite rotated = journal_os::RotateIfFull(folder, line.size(), rotateAt); !rotated)
    return rotated;
  return journal_os::WriteLine(folder / kJournalFileName, line);
}

JournalReader::JournalReader(const fs::path& folder, std::size_t lineBound)
    : lineBound_(lineBound) {
  files_ = OpenBoth(folder, problem_);
}

JournalReader::~JournalReader() = default;

// The next chunk of the files into chunk_; false once every file is read to the size it had.
bool JournalReader::Fill() {
  const journal_os::ReadableFile& file = *files_[file_];
  const std::uint64_t left = file.size() - std::min(offset_, file.size());
  chunk_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, left)));
  chunkAt_ = 0;
  if (chunk_.empty())
    return false;
  const std::int64_t read = files_[file_]->ReadAt(offset_, chunk_.data(), chunk_.size(), problem_);
  if (read <= 0) {
    // A file that shrank under the reader (replaced by hand) ends where it now ends.
    chunk_.clear();
    return false;
  }
  chunk_.resize(static_cast<std::size_t>(read));
  offset_ += static_cast<std::uint64_t>(read);
  return true;
}

// At the end of a file: its last line, when it had no newline; each file ends its lines.
std::optional<std::string_view> JournalReader::EndOfFile() {
  ++file_;
  offset_ = 0;
  const bool skipped = skipping_;
  skipping_ = false;
  if (skipped)
    ++overlong_;
  else if (!line_.empty())
    return std::string_view(line_);
  return std::nullopt;
}

std::optional<std::string_view> JournalReader::Next() {
  line_.clear();
  if (line_.capacity() < lineBound_ && !files_.empty())
    line_.reserve(lineBound_);  // once: growing by doubling would hold two copies at a time
  while (problem_.empty() && file_ < files_.size()) {
    if (chunkAt_ == chunk_.size() && !Fill()) {
      if (!problem_.empty())
        break;
      if (auto last = EndOfFile())
        return last;
      continue;
    }
    const std::size_t end = chunk_.find('\n', chunkAt_);
    const std::size_t stop = end == std::string::npos ? chunk_.size() : end;
    const std::string_view piece(chunk_.data() + chunkAt_, stop - chunkAt_);
    chunkAt_ = end == std::string::npos ? stop : end + 1;
    if (!skipping_ && line_.size() + piece.size() > lineBound_) {
      skipping_ = true;
      line_.clear();
    }
    if (!skipping_)
      line_.append(piece);
    if (end == std::string::npos)
      continue;
    if (skipping_) {
      skipping_ = false;
      ++overlong_;
      continue;
    }
    return std::string_view(line_);
  }
  return std::nullopt;
}

namespace {

// One file's lines from its end back, each whole line given to `take` until it gives true;
// `budget` is what may still be read, and shrinks by what is.
class BackwardLines {
 public:
  BackwardLines(journal_os::ReadableFile& file, const std::function<bool(std::string_view)>& take)
      : file_(file), take_(take) {}

  // True once `take` took a line.
  bool Run(std::uint64_t& budget, std::string& problem) {
    std::uint64_t at = file_.size();
    std::string chunk;
    while (at > 0 && budget > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>({kChunkBytes, at, budget}));
      at -= n;
      budget -= n;
      chunk.resize(n);
      const std::int64_t read = file_.ReadAt(at, chunk.data(), n, problem);
      if (read != static_cast<std::int64_t>(n))
        return false;
      if (Chunk(chunk))
        return true;
    }
    // The file's first line, once all of it was read.
    return at == 0 && !skipping_ && Give(pending_);
  }

 private:
  bool Give(std::string_view line) { return !line.empty() && take_(line); }

  // The chunk's lines from its end back; what starts before it waits in pending_.
  bool Chunk(std::string_view chunk) {
    std::size_t end = chunk.size();
    for (std::size_t cut = chunk.rfind('\n'); cut != std::string_view::npos;
         cut = cut == 0 ? std::string_view::npos : chunk.rfind('\n', cut - 1)) {
      const std::string_view part = chunk.substr(cut + 1, end - cut - 1);
      end = cut;
      const bool whole = !skipping_ && part.size() + pending_.size() <= kJournalLineBound;
      skipping_ = false;
      if (whole && Give(std::string(part) + pending_))
        return true;
      pending_.clear();
    }
    if (!skipping_ && end + pending_.size() <= kJournalLineBound) {
      pending_.insert(0, chunk.substr(0, end));
    } else {
      skipping_ = true;  // the rest of this line is passed over, back to its start
      pending_.clear();
    }
    return false;
  }

  journal_os::ReadableFile& file_;
  const std::function<bool(std::string_view)>& take_;
  std::string pending_;
  bool skipping_ = false;
};

}  // namespace

std::string FindJournalLineBackward(const fs::path& folder,
                                    const std::function<bool(std::string_view line)>& take) {
  std::string problem;
  auto files = OpenBoth(folder, problem);
  std::uint64_t budget = kJournalLookBackBytes;
  for (auto file = files.rbegin(); file != files.rend() && problem.empty(); ++file) {
    if (BackwardLines(**file, take).Run(budget, problem))
      break;
  }
  return problem;
}

}  // namespace korvel

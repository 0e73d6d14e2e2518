// The journal's files on POSIX: flock(2) on journal.lock beside them, and each line one
// write(2) to a file opened with O_APPEND, so writers in any number of processes never mix
// their lines.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/fds/unique_fd.h"
#include "platform/home_folder_posix.h"
#include "platform/journal_file.h"
#include "platform/system_error.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// The journal keeps customer texts: the user's own to read.
constexpr mode_t kJournalMode = 0600;

std::string Problem(const fs::path& where, int error) {
  return where.string() + ": " + SystemErrorMessage(error);
}

// A plain file opened, or why not: the errno of a failed open (0 for a file that is no plain
// file) and the problem as the user reads it.
struct OpenedFile {
  UniqueFd fd;
  int error = 0;
  std::string problem;
};

// Anything but a plain file is refused; O_NONBLOCK keeps a FIFO put at `path` in the moment
// between the look and the open from blocking it.
OpenedFile OpenPlainFile(const fs::path& path, int flags) {
  OpenedFile opened;
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    opened.problem = path.string() + ": not a plain file";
    return opened;
  }
  opened.fd.Reset(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, kJournalMode));
  if (!opened.fd.valid()) {
    opened.error = errno;
    opened.problem = Problem(path, opened.error);
    return opened;
  }
  struct stat info {};
  if (::fstat(opened.fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    opened.problem = path.string() + ": not a plain file";
    opened.fd.Reset();
  }
  return opened;
}

// The journal's lock, exclusive for a writer and shared for a reader, held while this lives.
class JournalLock {
 public:
  JournalLock(const fs::path& folder, int kind) {
    const fs::path path = folder / kJournalLockName;
    OpenedFile opened = OpenPlainFile(path, O_RDONLY | O_CREAT);
    fd_ = std::move(opened.fd);
    problem_ = std::move(opened.problem);
    if (!fd_.valid())
      return;
    const auto deadline = std::chrono::steady_clock::now() + timing::kJournalLockWait;
    while (::flock(fd_.get(), kind | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        problem_ = Problem(path, errno);
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        problem_ = path.string() + ": held by another process";
        return;
      }
      std::this_thread::sleep_for(timing::kJournalLockPoll);
    }
  }

  // Empty once the lock is held.
  const std::string& problem() const { return problem_; }

 private:
  UniqueFd fd_;
  std::string problem_;
};

// Under the lock: the journal moves aside when `line` would take it past `rotateAt`.
std::string RotateIfFull(const fs::path& folder, std::size_t line, std::uint64_t rotateAt) {
  const fs::path current = folder / kJournalFileName;
  struct stat info {};
  if (::stat(current.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return {};  // nothing to move; the open says what is wrong, if anything
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size == 0 || size + line <= rotateAt)
    return {};
  if (::rename(current.c_str(), (folder / kOlderJournalFileName).c_str()) != 0)
    return Problem(current, errno);
  return {};
}

// One write of the whole line; a short one (a full disk) is taken back, so no torn line stays.
std::string WriteLine(const fs::path& path, std::string_view line) {
  const OpenedFile opened = OpenPlainFile(path, O_WRONLY | O_APPEND | O_CREAT);
  const int fd = opened.fd.get();
  if (fd < 0)
    return opened.problem;
  struct stat before {};
  const bool measured = ::fstat(fd, &before) == 0;
  ssize_t written = -1;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(line.size()))
    return {};
  const int cause = written < 0 ? errno : ENOSPC;
  const bool takenBack = written <= 0 || (measured && ::ftruncate(fd, before.st_size) == 0);
  return Problem(path, cause) + (takenBack ? "" : " (part of the line stays)");
}

// The whole of one file; false and the reason when it is there but cannot be read.
bool ReadWhole(const fs::path& path, std::string& text, std::string& problem) {
  const OpenedFile opened = OpenPlainFile(path, O_RDONLY);
  if (!opened.fd.valid()) {
    problem = opened.error == ENOENT ? std::string() : opened.problem;
    return problem.empty();
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(opened.fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      problem = Problem(path, errno);
      return false;
    }
    if (n == 0)
      return true;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

fs::path DefaultJournalFolder() {
  return XdgFolder("XDG_STATE_HOME", ".local/state") / "korvel-tools";
}

JournalWrite AppendJournalLine(const fs::path& folder, std::string_view line,
                               std::uint64_t rotateAt) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    return {Problem(folder, error.value())};
  const JournalLock lock(folder, LOCK_EX);
  if (!lock.problem().empty())
    return {lock.problem()};
  if (std::string problem = RotateIfFull(folder, line.size(), rotateAt); !problem.empty())
    return {problem};
  return {WriteLine(folder / kJournalFileName, line)};
}

JournalText ReadJournal(const fs::path& folder) {
  JournalText read;
  std::error_code error;
  if (!fs::exists(folder, error))
    return read;  // nothing journaled yet
  // Shared, so a move between the two reads cannot lose or double lines; a lock that cannot
  // be had (a folder the reader may not write) does not keep the lines from being read.
  const JournalLock lock(folder, LOCK_SH);
  for (const char* name : {kOlderJournalFileName, kJournalFileName}) {
    if (!ReadWhole(folder / name, read.text, read.problem))
      return read;
  }
  return read;
}

}  // namespace korvel

// The journal's files on POSIX: flock(2) on journal.lock beside them, and each line one
// write(2) to a file opened with O_APPEND, so writers in any number of processes never mix
// their lines. The files are taken as the settings file is (platform/detail/regular_file.h):
// plain files only, a symbolic link followed only to a plain file of this user, the lock
// never through a link.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/detail/home_folder.h"
#include "platform/detail/journal_file/os_files.h"
#include "platform/detail/regular_file.h"
#include "platform/journal_file.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// The journal keeps customer texts: the user's own to read.
constexpr mode_t kJournalMode = 0600;

// The file one of the journal's names stands for: the name itself, or the plain file of this
// user that a symbolic link there leads to. Nothing, with the problem, for a link to anything
// else: a file of another user, a device, nothing at all (a dangling link's target is never
// made).
struct JournalTarget {
  fs::path path;
  bool linked = false;
};

std::optional<JournalTarget> TargetOf(const fs::path& name, std::string& problem) {
  const std::optional<fs::path> target = WriteTarget(name, problem);
  if (!target)
    return std::nullopt;
  return JournalTarget{*target, *target != name};
}

// The journal file `name` opened with `flags`; with `create`, made when it is missing and no
// link stands there. O_NOFOLLOW keeps a link put there since the look from being followed.
OpenedFile OpenJournalFile(const fs::path& name, int flags, bool create) {
  OpenedFile opened;
  const std::optional<JournalTarget> target = TargetOf(name, opened.problem);
  if (!target)
    return opened;
  const int made = create && !target->linked ? O_CREAT : 0;
  opened = OpenRegularFile(target->path, flags | made | O_NOFOLLOW, kJournalMode);
  struct stat info {};
  if (opened.fd.valid() && target->linked &&
      (::fstat(opened.fd.get(), &info) != 0 || info.st_uid != ::geteuid())) {
    opened.problem = name.string() + ": a symbolic link to " + target->path.string() +
                     ", a file of another user";
    opened.fd.Reset();
  }
  return opened;
}

// The journal's lock, exclusive for a writer and shared for a reader, held while this lives.
class OsJournalLock final : public journal_os::JournalLock {
 public:
  OsJournalLock(const fs::path& folder, bool exclusive) {
    const int kind = exclusive ? LOCK_EX : LOCK_SH;
    const fs::path path = folder / kJournalLockName;
    OpenedFile opened = OpenRegularFile(path, O_RDONLY | O_CREAT | O_NOFOLLOW, kJournalMode);
    fd_ = std::move(opened.fd);
    problem_ = std::move(opened.problem);
    if (!fd_.valid())
      return;
    const auto deadline = std::chrono::steady_clock::now() + timing::kJournalLockWait;
    while (::flock(fd_.get(), kind | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        problem_ = PathProblem(path, errno);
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
  const std::string& problem() const override { return problem_; }

 private:
  UniqueFd fd_;
  std::string problem_;
};

class OsReadableFile final : public journal_os::ReadableFile {
 public:
  OsReadableFile(UniqueFd fd, std::uint64_t size, fs::path name)
      : fd_(std::move(fd)), size_(size), name_(std::move(name)) {}

  std::uint64_t size() const override { return size_; }

  std::int64_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count,
                      std::string& problem) override {
    for (;;) {
      const ssize_t n = ::pread(fd_.get(), buffer, count, static_cast<off_t>(offset));
      if (n >= 0)
        return n;
      if (errno != EINTR) {
        problem = PathProblem(name_, errno);
        return -1;
      }
    }
  }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
  fs::path name_;
};

// Whether the file at `older` may be replaced by the move: nothing there, a plain file, or a
// link that may stand for the journal (the move replaces the link, never what it leads to).
std::string OlderReplaceable(const fs::path& older) {
  std::string problem;
  if (!TargetOf(older, problem))
    return problem;
  struct stat info {};
  if (::lstat(older.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
    return PathProblem(older, EINVAL);  // names what is there
  return {};
}

}  // namespace

namespace journal_os {

JournalWrite RotateIfFull(const fs::path& folder, std::size_t line, std::uint64_t rotateAt) {
  const fs::path current = folder / kJournalFileName;
  std::string problem;
  const std::optional<JournalTarget> target = TargetOf(current, problem);
  if (!target)
    return Refused(std::move(problem));
  struct stat info {};
  if (::stat(target->path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return {};  // nothing to move; the open says what is wrong, if anything
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size == 0 || size + line <= rotateAt)
    return {};
  const fs::path older = folder / kOlderJournalFileName;
  if (problem = OlderReplaceable(older); !problem.empty())
    return Refused(std::move(problem));
  if (::rename(current.c_str(), older.c_str()) != 0)
    return Refused(PathProblem(current, errno));
  return {};
}

// One write of the whole line; a short one (a full disk) is taken back, so no torn line stays.
JournalWrite WriteLine(const fs::path& path, std::string_view line) {
  const OpenedFile opened = OpenJournalFile(path, O_WRONLY | O_APPEND, true);
  const int fd = opened.fd.get();
  if (fd < 0)
    return Refused(opened.problem);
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
  return Refused(PathProblem(path, cause) + (takenBack ? "" : " (part of the line stays)"));
}

std::unique_ptr<ReadableFile> OpenForReading(const fs::path& path, std::string& problem) {
  OpenedFile opened = OpenJournalFile(path, O_RDONLY, false);
  if (!opened.fd.valid()) {
    problem = opened.error == ENOENT ? std::string() : opened.problem;
    return nullptr;
  }
  struct stat info {};
  if (::fstat(opened.fd.get(), &info) != 0) {
    problem = PathProblem(path, errno);
    return nullptr;
  }
  return std::make_unique<OsReadableFile>(std::move(opened.fd),
                                          static_cast<std::uint64_t>(info.st_size), path);
}

std::unique_ptr<JournalLock> LockJournal(const fs::path& folder, bool exclusive) {
  return std::make_unique<OsJournalLock>(folder, exclusive);
}

JournalWrite MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    return Refused(PathProblem(folder, error.value()));
  return {};
}

}  // namespace journal_os

fs::path DefaultJournalFolder() {
  return XdgFolder("XDG_STATE_HOME", ".local/state") / "korvel-tools";
}

}  // namespace korvel

#include "platform/detail/registry/reg_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/detail/registry/registry_timing.h"
#include "platform/detail/regular_file.h"
#include "platform/fds/unique_fd.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

fs::path WithSuffix(const fs::path& file, const char* suffix) {
  return fs::path(file.string() + suffix);
}

// The store's refusal: the file's own words for what stood in the way.
Unexpected<RegistryError> Refused(std::string problem) {
  return Unexpected(RegistryError{RegistryErrorKind::Failed, std::move(problem)});
}

RegFileRead Failed(RegFileState state, std::string problem) {
  return RegFileRead{state, RegDocument(), std::move(problem)};
}

// Reads at most `limit` + 1 bytes, so an oversized file is noticed without reading all of it.
bool ReadUpTo(int fd, std::size_t limit, std::string& bytes, int& error) {
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() <= limit) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kChunk);
    const ssize_t n = ::read(fd, bytes.data() + used, kChunk);
    if (n < 0 && errno == EINTR) {
      bytes.resize(used);
      continue;
    }
    if (n <= 0) {
      error = n < 0 ? errno : 0;
      bytes.resize(used);
      return n == 0;
    }
    bytes.resize(used + static_cast<std::size_t>(n));
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      errno = n == 0 ? EIO : errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Exclusive lock on "<file>.lock", held for one read-modify-write and released on destruction.
class WriteLock {
 public:
  bool Acquire(const fs::path& lockFile, std::string& problem) {
    // Never through a link, and never anything but a regular file: a FIFO there would
    // block the open for good, a folder or device would take the lock somewhere else.
    OpenedFile lock = OpenRegularFile(lockFile, O_RDONLY | O_CREAT | O_NOFOLLOW, 0666);
    if (!lock.fd.valid()) {
      problem = lock.problem;
      return false;
    }
    fd_ = std::move(lock.fd);
    const auto deadline = std::chrono::steady_clock::now() + timing::kRegistryLockWait;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        problem = PathProblem(lockFile, errno);
        return false;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        problem = lockFile.string() + ": held by another process";
        return false;
      }
      std::this_thread::sleep_for(timing::kRegistryLockPoll);
    }
    return true;
  }

 private:
  UniqueFd fd_{-1};
};

void SyncFolder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) {
    ::fsync(fd.get());  // durability only; some file systems refuse it for folders
  }
}

// Writes "<file>.tmp" in full, syncs it and renames it over the file.
bool ReplaceFile(const fs::path& file, std::string_view text, std::string& problem) {
  const fs::path temp = WithSuffix(file, ".tmp");
  if (!RemoveLeftover(temp, problem)) {
    return false;
  }
  OpenedFile opened = OpenRegularFile(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (!opened.fd.valid()) {
    problem = opened.problem;
    return false;
  }
  UniqueFd& fd = opened.fd;
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd.get(), old.st_mode & 07777);  // keep the permissions the user gave the file
  }
  auto fail = [&](const fs::path& where) {
    problem = PathProblem(where, errno);
    ::unlink(temp.c_str());
    return false;
  };
  if (!WriteAll(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.Close()) {
    return fail(temp);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    return fail(file);
  }
  SyncFolder(file.parent_path());
  return true;
}

fs::path Absolute(const fs::path& file) {
  std::error_code ec;
  fs::path absolute = fs::absolute(file, ec);
  return ec ? file : absolute;
}

// Whether this process may replace `file` (the file a link leads to): the file, when there,
// and its folder are writable.
bool MayReplace(const fs::path& file, std::string& problem) {
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    problem = PathProblem(file, errno);
    return false;
  }
  const fs::path folder = file.parent_path();
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
    problem = PathProblem(folder, errno);
    return false;
  }
  return true;
}

}  // namespace

RegFileRead ReadRegFile(const fs::path& file) {
  OpenedFile opened = OpenRegularFile(file, O_RDONLY);
  if (!opened.fd.valid()) {
    if (opened.error == ENOENT || opened.error == ENOTDIR) {
      const std::optional<std::string> dangling = DanglingLinkProblem(file);
      return dangling ? Failed(RegFileState::Unreadable, *dangling) : RegFileRead{};
    }
    return Failed(RegFileState::Unreadable, opened.problem);
  }
  std::string bytes;
  int error = 0;
  if (!ReadUpTo(opened.fd.get(), kMaxRegFileBytes, bytes, error)) {
    return Failed(RegFileState::Unreadable, PathProblem(file, error));
  }
  if (bytes.size() > kMaxRegFileBytes) {
    return Failed(RegFileState::Unparseable,
                  file.string() + ": larger than a settings file can be");
  }
  // An empty file (made by `touch`, say) holds nothing that a save could lose.
  if (bytes.empty()) {
    return RegFileRead{RegFileState::Parsed, RegDocument(), {}};
  }
  std::optional<RegDocument> document = ParseRegFile(bytes);
  if (!document) {
    return Failed(RegFileState::Unparseable, file.string() + ": not a readable .reg file");
  }
  return RegFileRead{RegFileState::Parsed, std::move(*document), {}};
}

RegistryResult<void> MayWriteRegFile(const fs::path& requested) {
  std::string problem;
  const std::optional<fs::path> file = WriteTarget(Absolute(requested), problem);
  if (!file || !MayReplace(*file, problem)) {
    return Refused(std::move(problem));
  }
  return {};
}

RegistryResult<void> UpdateRegFile(const fs::path& requested,
                                   const std::function<bool(RegDocument&)>& change) {
  std::string problem;
  const std::optional<fs::path> target = WriteTarget(Absolute(requested), problem);
  if (!target) {
    return Refused(std::move(problem));
  }
  const fs::path& file = *target;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    return Refused(file.parent_path().string() + ": " + ec.message());
  }
  WriteLock lock;
  if (!MayReplace(file, problem) || !lock.Acquire(WithSuffix(file, ".lock"), problem)) {
    return Refused(std::move(problem));
  }
  RegFileRead current = ReadRegFile(file);
  if (current.state == RegFileState::Unreadable || current.state == RegFileState::Unparseable) {
    // What cannot be read in full is never replaced: the user's other keys would be lost.
    return Refused(std::move(current.problem));
  }
  if (!change(current.document)) {
    return {};
  }
  const std::string text = SerializeRegFile(current.document);
  if (text.size() > kMaxRegFileBytes) {
    return Refused(file.string() + ": the change would make the file too large");
  }
  if (!ReplaceFile(file, text, problem)) {
    return Refused(std::move(problem));
  }
  return {};
}

}  // namespace korvel

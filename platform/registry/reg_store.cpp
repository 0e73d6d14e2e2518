/*
 * Reads a settings file into a document and changes it as one locked read-modify-write.
 * UpdateRegFile resolves links, takes the lock, reads the current state, lets the caller's
 * function edit the document, then writes a temporary file and renames it over the old one.
 * ReadRegFile takes no lock: the rename swaps the file in one step, so a reader opens either the
 * old one or the new one. The state it returns decides whether an update stops, keeps a copy first
 * or simply replaces the file.
 */
#include "platform/registry/reg_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/fds/unique_fd.h"
#include "platform/registry/registry_timing.h"
#include "platform/system_error.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

std::string Describe(const fs::path& path, int error) {
  return path.string() + ": " + SystemErrorMessage(error);
}

fs::path WithSuffix(const fs::path& file, const char* suffix) {
  return fs::path(file.string() + suffix);
}

RegFileRead Failed(RegFileState state, std::string problem) {
  return RegFileRead{state, RegDocument(), std::move(problem)};
}

// Reads at most `limit` + 1 bytes, so an oversized file is noticed without reading all of it.
bool ReadUpTo(int fd, std::size_t limit, std::string& bytes, int& error) {
  constexpr std::size_t kChunk = 64 * 1024;
  // Goes on at exactly `limit` bytes, so a true result with more than `limit` bytes means the file
  // is too large; the caller tests for that.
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
      // A write of 0 bytes sets no errno, so EIO gives the caller's message a cause.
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
    // The lock sits on a file of its own because the settings file is replaced by rename: a lock
    // on that would stay with the old file, and the next writer would lock the new one beside it.
    fd_.Reset(::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd_.valid()) {
      problem = Describe(lockFile, errno);
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timing::kRegistryLockWait;
    // Polls without blocking, so a holder that never lets go ends in an error at the deadline
    // instead of a hang.
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        problem = Describe(lockFile, errno);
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
  // Closing the descriptor releases the lock, so the lock lasts as long as this object.
  UniqueFd fd_{-1};
};

void SyncFolder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) {
    ::fsync(fd.get());  // durability only; some file systems refuse it for folders
  }
}

// Keeps the file as "<file>.bad" before it is replaced: a hard link where the
// file system has them (instant, whatever the size), a synced copy elsewhere.
bool KeepBadCopy(const fs::path& file, std::string& problem) {
  const fs::path bad = WithSuffix(file, ".bad");
  // link() fails when its target name exists, so an earlier .bad has to go first.
  if (::unlink(bad.c_str()) != 0 && errno != ENOENT) {
    problem = Describe(bad, errno);
    return false;
  }
  // Both names now share one file; the later rename gives only the settings name a new one, so
  // .bad keeps the old bytes.
  if (::link(file.c_str(), bad.c_str()) == 0) {
    return true;
  }
  std::error_code ec;
  fs::copy_file(file, bad, fs::copy_options::overwrite_existing, ec);
  UniqueFd copy(ec ? -1 : ::open(bad.c_str(), O_RDONLY | O_CLOEXEC));
  if (!copy.valid() || ::fsync(copy.get()) != 0) {
    problem = ec ? bad.string() + ": " + ec.message() : Describe(bad, errno);
    return false;
  }
  return true;
}

// Writes "<file>.tmp" in full, syncs it and renames it over the file.
bool ReplaceFile(const fs::path& file, std::string_view text, std::string& problem) {
  // Lies beside the file because rename works only within one file system.
  const fs::path temp = WithSuffix(file, ".tmp");
  ::unlink(temp.c_str());  // left by a writer that died; we hold the lock
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valid()) {
    problem = Describe(temp, errno);
    return false;
  }
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd.get(), old.st_mode & 07777);  // keep the permissions the user gave the file
  }
  auto fail = [&](const fs::path& where) {
    // The message is built before the unlink, which could overwrite errno.
    problem = Describe(where, errno);
    ::unlink(temp.c_str());
    return false;
  };
  // The text must be on disk before the rename, or a crash could leave the settings name on an
  // incomplete file.
  if (!WriteAll(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.Close()) {
    return fail(temp);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    return fail(file);
  }
  SyncFolder(file.parent_path());
  return true;
}

// The file to work on: a symbolic link is followed, so a linked settings file stays linked.
fs::path Target(const fs::path& file) {
  std::error_code ec;
  // An absolute path makes sure a bare file name has a parent folder for the steps that need one.
  fs::path absolute = fs::absolute(file, ec);
  if (ec) {
    absolute = file;
  }
  if (fs::is_symlink(absolute, ec)) {
    // Renaming over a link would replace the link itself. With the path resolved, the lock, .tmp
    // and .bad lie beside the real file, and writers coming through the link or the real path
    // share one lock.
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (!ec) {
      return resolved;
    }
  }
  return absolute;
}

}  // namespace

RegFileRead ReadRegFile(const fs::path& file) {
  // O_NONBLOCK: a FIFO put in the file's place must not hang the tool.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) {
    const int error = errno;
    return error == ENOENT || error == ENOTDIR
               ? RegFileRead{}
               : Failed(RegFileState::Unreadable, Describe(file, error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return Failed(RegFileState::Unreadable, Describe(file, errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return Failed(RegFileState::Unreadable, file.string() + ": not a regular file");
  }
  std::string bytes;
  int error = 0;
  if (!ReadUpTo(fd.get(), kMaxRegFileBytes, bytes, error)) {
    return Failed(RegFileState::Unreadable, Describe(file, error));
  }
  if (bytes.size() > kMaxRegFileBytes) {
    // As Unparseable, not Unreadable, an oversized file does not block an update: it is kept as
    // .bad and the change starts from a new document.
    return Failed(RegFileState::Unparseable,
                  file.string() + ": larger than a settings file can be");
  }
  std::optional<RegDocument> document = ParseRegFile(bytes);
  if (!document) {
    return Failed(RegFileState::Unparseable, file.string() + ": not a readable .reg file");
  }
  return RegFileRead{RegFileState::Parsed, std::move(*document), {}};
}

// The folder must be writable as well as the file, since the lock, the temporary file and the
// rename all need it. A file that does not exist yet passes the first test.
bool MayWriteRegFile(const fs::path& requested) {
  const fs::path file = Target(requested);
  const bool fileWritable =
      ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
  return fileWritable && ::faccessat(AT_FDCWD, file.parent_path().c_str(), W_OK, AT_EACCESS) == 0;
}

bool UpdateRegFile(const fs::path& requested, const std::function<bool(RegDocument&)>& change,
                   std::string& problem) {
  const fs::path file = Target(requested);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    problem = file.parent_path().string() + ": " + ec.message();
    return false;
  }
  WriteLock lock;
  if (!lock.Acquire(WithSuffix(file, ".lock"), problem)) {
    return false;
  }
  // Read only once the lock is held, so the change builds on the last writer's result and does not
  // undo it.
  RegFileRead current = ReadRegFile(file);
  if (current.state == RegFileState::Unreadable) {
    problem = current.problem;  // replacing what we cannot see could lose it
    return false;
  }
  // False from `change` means nothing to write: the file stays untouched and the update counts as
  // done.
  if (!change(current.document)) {
    return true;
  }
  const std::string text = SerializeRegFile(current.document);
  // Tested before KeepBadCopy, so a refused change leaves both the file and an earlier .bad as
  // they were.
  if (text.size() > kMaxRegFileBytes) {
    problem = file.string() + ": the change would make the file too large";
    return false;
  }
  if (current.state == RegFileState::Unparseable && !KeepBadCopy(file, problem)) {
    return false;
  }
  return ReplaceFile(file, text, problem);
}

}  // namespace korvel

#include "platform/detail/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/system_error.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// What stands at a path that is not a regular file, in words.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  if (S_ISFIFO(mode)) {
    return "a FIFO";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "a device";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  return S_ISLNK(mode) ? "a symbolic link" : "a special file";
}

// Where the link at `path` points, as written in it.
std::string LinkText(const fs::path& path) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(path, ec);
  return ec ? std::string("?") : target.string();
}

// Where the link at `path` leads in the end: the target's full path when there is one.
std::string LinkedPath(const fs::path& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : LinkText(path);
}

// "<path>: a FIFO, not a regular file"; reached through a link, the link's target is named.
std::string NotRegular(const fs::path& path, mode_t mode) {
  struct stat own {};
  if (!S_ISLNK(mode) && ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
    return path.string() + ": a symbolic link to " + LinkedPath(path) + ", " + KindOf(mode) +
           ", not a regular file";
  }
  return path.string() + ": " + KindOf(mode) + ", not a regular file";
}

}  // namespace

std::string PathProblem(const fs::path& path, int error) {
  // An open of a socket fails with ENXIO, one through a link refused by O_NOFOLLOW with ELOOP:
  // naming what is there says more than those numbers do.
  struct stat info {};
  bool there = error != ENOENT && ::lstat(path.c_str(), &info) == 0;
  if (there && S_ISLNK(info.st_mode) && error != ELOOP) {
    there = ::stat(path.c_str(), &info) == 0;  // the open followed the link
  }
  if (there && !S_ISREG(info.st_mode)) {
    return NotRegular(path, info.st_mode);
  }
  return path.string() + ": " + SystemErrorMessage(error);
}

OpenedFile OpenRegularFile(const fs::path& path, int flags, unsigned mode) {
  OpenedFile opened;
  opened.fd.Reset(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  if (!opened.fd.valid()) {
    opened.error = errno;
    opened.problem = PathProblem(path, opened.error);
    return opened;
  }
  struct stat info {};
  if (::fstat(opened.fd.get(), &info) != 0) {
    opened.error = errno;
    opened.problem = PathProblem(path, opened.error);
    opened.fd.Reset();
  } else if (!S_ISREG(info.st_mode)) {
    opened.problem = NotRegular(path, info.st_mode);
    opened.fd.Reset();
  }
  return opened;
}

bool RemoveLeftover(const fs::path& path, std::string& problem) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return true;
    }
    problem = PathProblem(path, errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    problem = NotRegular(path, info.st_mode);
    return false;
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    problem = PathProblem(path, errno);
    return false;
  }
  return true;
}

std::optional<fs::path> WriteTarget(const fs::path& file, std::string& problem) {
  struct stat link {};
  if (::lstat(file.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
    return file;  // no link: what is there shows when the file is read
  }
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) {
    const int error = errno;
    problem = error == ENOENT
                  ? file.string() + ": a symbolic link to nothing (" + LinkText(file) + ")"
                  : PathProblem(file, error);
    return std::nullopt;
  }
  const fs::path target(resolved.get());
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    problem = PathProblem(target, errno);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    problem = NotRegular(file, info.st_mode);
    return std::nullopt;
  }
  // Replacing another user's file would take it from them: the new file would be ours.
  if (info.st_uid != ::geteuid()) {
    problem =
        file.string() + ": a symbolic link to " + target.string() + ", a file of another user";
    return std::nullopt;
  }
  return target;
}

std::optional<std::string> DanglingLinkProblem(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return std::nullopt;
  }
  return file.string() + ": a symbolic link to nothing (" + LinkText(file) + ")";
}

}  // namespace korvel

#include "platform/registry/reg_paths.h"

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

std::string NotRegular(const fs::path& path, mode_t mode) {
  return path.string() + ": " + KindOf(mode) + ", not a regular file";
}

// Where the link at `path` points, as written in it.
std::string LinkText(const fs::path& path) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(path, ec);
  return ec ? std::string("?") : target.string();
}

}  // namespace

std::string PathProblem(const fs::path& path, int error) {
  struct stat info {};
  // O_NOFOLLOW refuses a link with ELOOP; an open of a socket fails with ENXIO. Naming
  // what is there says more than those numbers do.
  if (error != ENOENT && ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return NotRegular(path, info.st_mode);
  }
  return path.string() + ": " + SystemErrorMessage(error);
}

OpenedFile OpenRegularFile(const fs::path& path, int flags, mode_t mode) {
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
  const std::string leadsTo = file.string() + ": a symbolic link to " + target.string() + ", ";
  if (!S_ISREG(info.st_mode)) {
    problem = leadsTo + KindOf(info.st_mode) + ", not a regular file";
    return std::nullopt;
  }
  // Replacing another user's file would take it from them: the new file would be ours.
  if (info.st_uid != ::geteuid()) {
    problem = leadsTo + "a file of another user";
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

// Helpers for tests of the registry file: a temp folder per test, whole-file
// reads and writes, and running a body as an unprivileged user in a child.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvel::testing {

namespace fs = std::filesystem;

// Exit codes of RunUnprivileged's child that mean "cannot test here".
inline constexpr int kCannotDropPrivileges = 77;
inline constexpr int kNotRestricted = 78;

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvel-registry-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    // Others may enter, so a child running as "nobody" reaches the files inside.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~TempFolder() {
    std::error_code ec;
    MakeRemovable(path_);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  static void MakeRemovable(const fs::path& path) {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                    ec);
    if (fs::is_directory(fs::symlink_status(path, ec))) {
      for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
        MakeRemovable(entry.path());
      }
    }
  }

  fs::path path_;
};

inline std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Starts `body` in a forked child, which exits with its result (99 when it raised).
inline pid_t StartChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  return child;
}

// The exit code of a child from StartChild; -1 when it did not exit normally.
inline int WaitChild(pid_t child) {
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// Runs `body` in a forked child that, when we are root, first becomes "nobody"
// (65534), so file permissions bind it. Gives the child's exit code: `body`'s
// result, kCannotDropPrivileges, or 99 when it raised.
inline int RunUnprivileged(const std::function<int()>& body) {
  return WaitChild(StartChild([&body] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      return kCannotDropPrivileges;
    }
    return body();
  }));
}

// The text of a .reg file with the given lines after the 5.00 header.
inline std::string RegText(std::string_view body) {
  return std::string("Windows Registry Editor Version 5.00\n\n") + std::string(body);
}

}  // namespace korvel::testing

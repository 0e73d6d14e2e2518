// The journal's files on Windows: LockFileEx on journal.lock beside them, and each line one
// WriteFile to a file opened for appending only, so writers in any number of processes never
// mix their lines.
#include <windows.h>
// After windows.h, whose types they use.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/detail/journal_file/os_files.h"
#include "platform/journal_file.h"
#include "platform/product_key.h"
#include "platform/system_error.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Problem(const fs::path& where, DWORD error) {
  return Utf8Of(where) + ": " + SystemErrorMessage(static_cast<int>(error));
}

// Owning one handle: closed when its owner goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid())
      CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// What stands at a path that is no plain file, as the reason it is refused.
std::string NotPlain(const fs::path& path, DWORD attributes) {
  const char* kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                         ? "a symbolic link or junction"
                     : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "a folder"
                                                                    : "a device";
  return Utf8Of(path) + ": " + kind + ", not a regular file";
}

// One of the journal's files: a link or junction is opened itself, never followed (so a link
// to nothing never makes its target), and refused, as is anything but a plain disk file.
HANDLE OpenFile(const fs::path& path, DWORD access, DWORD disposition, std::string& problem) {
  const HANDLE file = CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    problem = Problem(path, GetLastError());
    return file;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  constexpr DWORD kRefused = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (!known || (info.dwFileAttributes & kRefused) != 0 || GetFileType(file) != FILE_TYPE_DISK) {
    problem = known ? NotPlain(path, info.dwFileAttributes) : Problem(path, GetLastError());
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// What stands at `path` when it is no plain file (a link, junction or folder); empty for a
// plain file or nothing at all.
std::string NotPlainThere(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return {};
  constexpr DWORD kRefused = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  return (attributes & kRefused) != 0 ? NotPlain(path, attributes) : std::string();
}

class OsReadableFile final : public journal_os::ReadableFile {
 public:
  OsReadableFile(HANDLE file, std::uint64_t size, fs::path path)
      : file_(file), size_(size), path_(std::move(path)) {}

  std::uint64_t size() const override { return size_; }

  std::int64_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count,
                      std::string& problem) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(count, MAXDWORD));
    if (!ReadFile(file_.get(), buffer, asked, &read, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF)
        return 0;
      problem = Problem(path_, error);
      return -1;
    }
    return read;
  }

 private:
  Handle file_;
  std::uint64_t size_;
  fs::path path_;
};

// The journal's lock, exclusive for a writer and shared for a reader, held while this lives.
class OsJournalLock final : public journal_os::JournalLock {
 public:
  OsJournalLock(const fs::path& folder, bool exclusive)
      : path_(folder / kJournalLockName),
        file_(OpenFile(path_, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, problem_)) {
    if (!file_.valid())
      return;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    const auto deadline = std::chrono::steady_clock::now() + timing::kJournalLockWait;
    OVERLAPPED start{};
    while (!LockFileEx(file_.get(), flags, 0, MAXDWORD, MAXDWORD, &start)) {
      if (GetLastError() != ERROR_LOCK_VIOLATION) {
        problem_ = Problem(path_, GetLastError());
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        problem_ = Utf8Of(path_) + ": held by another process";
        return;
      }
      std::this_thread::sleep_for(timing::kJournalLockPoll);
    }
  }
  ~OsJournalLock() override {
    OVERLAPPED start{};
    if (file_.valid() && problem_.empty())
      UnlockFileEx(file_.get(), 0, MAXDWORD, MAXDWORD, &start);
  }
  OsJournalLock(const OsJournalLock&) = delete;
  OsJournalLock& operator=(const OsJournalLock&) = delete;

  // Empty once the lock is held.
  const std::string& problem() const override { return problem_; }

 private:
  fs::path path_;
  Handle file_;
  std::string problem_;
};

}  // namespace

namespace journal_os {

JournalWrite RotateIfFull(const fs::path& folder, std::size_t line, std::uint64_t rotateAt) {
  const fs::path current = folder / kJournalFileName;
  if (std::string refused = NotPlainThere(current); !refused.empty())
    return Refused(std::move(refused));
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(current.c_str(), GetFileExInfoStandard, &info))
    return {};  // nothing to move; the open says what is wrong, if anything
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size == 0 || size + line <= rotateAt)
    return {};
  const fs::path older = folder / kOlderJournalFileName;
  if (std::string refused = NotPlainThere(older); !refused.empty())
    return Refused(std::move(refused));
  if (!MoveFileExW(current.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING))
    return Refused(Problem(current, GetLastError()));
  return {};
}

JournalWrite WriteLine(const fs::path& path, std::string_view line) {
  std::string problem;
  const Handle file(OpenFile(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, problem));
  if (!file.valid())
    return Refused(std::move(problem));
  DWORD written = 0;
  if (!WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
    return Refused(Problem(path, GetLastError()));
  if (written != line.size())
    return Refused(Problem(path, ERROR_DISK_FULL));
  return {};
}

std::unique_ptr<ReadableFile> OpenForReading(const fs::path& path, std::string& problem) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return nullptr;
  }
  const HANDLE file = OpenFile(path, GENERIC_READ, OPEN_EXISTING, problem);
  if (file == INVALID_HANDLE_VALUE)
    return nullptr;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    problem = Problem(path, GetLastError());
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<OsReadableFile>(file, static_cast<std::uint64_t>(size.QuadPart), path);
}

std::unique_ptr<JournalLock> LockJournal(const fs::path& folder, bool exclusive) {
  return std::make_unique<OsJournalLock>(folder, exclusive);
}

JournalWrite MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    return Refused(Problem(folder, static_cast<DWORD>(error.value())));
  return {};
}

}  // namespace journal_os

namespace {

fs::path LocalAppData() {
  PWSTR known = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)))
    folder = known;
  CoTaskMemFree(known);
  if (folder.empty()) {
    if (const wchar_t* variable = _wgetenv(L"LOCALAPPDATA"); variable != nullptr)
      folder = variable;
  }
  return folder;
}

}  // namespace

fs::path DefaultJournalFolder() {
  return LocalAppData() / kMakerName / kProductFolderName;
}

}  // namespace korvel

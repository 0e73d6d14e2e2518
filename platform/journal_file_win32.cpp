// The journal's files on Windows: LockFileEx on journal.lock beside them, and each line one
// WriteFile to a file opened for appending only, so writers in any number of processes never
// mix their lines.
#include <windows.h>
// After windows.h, whose types they use.
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/journal_file.h"
#include "platform/journal_file_os.h"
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

HANDLE OpenFile(const fs::path& path, DWORD access, DWORD disposition) {
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// The journal's lock, exclusive for a writer and shared for a reader, held while this lives.
class OsJournalLock final : public journal_os::JournalLock {
 public:
  OsJournalLock(const fs::path& folder, bool exclusive)
      : path_(folder / kJournalLockName),
        file_(OpenFile(path_, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS)) {
    if (!file_.valid()) {
      problem_ = Problem(path_, GetLastError());
      return;
    }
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

std::string RotateIfFull(const fs::path& folder, std::size_t line, std::uint64_t rotateAt) {
  const fs::path current = folder / kJournalFileName;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(current.c_str(), GetFileExInfoStandard, &info))
    return {};  // nothing to move; the open says what is wrong, if anything
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size == 0 || size + line <= rotateAt)
    return {};
  if (!MoveFileExW(current.c_str(), (folder / kOlderJournalFileName).c_str(),
                   MOVEFILE_REPLACE_EXISTING))
    return Problem(current, GetLastError());
  return {};
}

std::string WriteLine(const fs::path& path, std::string_view line) {
  const Handle file(OpenFile(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS));
  if (!file.valid())
    return Problem(path, GetLastError());
  DWORD written = 0;
  if (!WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
    return Problem(path, GetLastError());
  return written == line.size() ? std::string() : Problem(path, ERROR_DISK_FULL);
}

// The whole of one file; false and the reason when it is there but cannot be read.
bool ReadWhole(const fs::path& path, std::string& text, std::string& problem) {
  const Handle file(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return true;
    problem = Problem(path, error);
    return false;
  }
  char buffer[65536];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
      problem = Problem(path, GetLastError());
      return false;
    }
    if (read == 0)
      return true;
    text.append(buffer, read);
  }
}

std::unique_ptr<JournalLock> LockJournal(const fs::path& folder, bool exclusive) {
  return std::make_unique<OsJournalLock>(folder, exclusive);
}

std::string MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return error ? Problem(folder, static_cast<DWORD>(error.value())) : std::string();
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

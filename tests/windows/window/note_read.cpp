// TTM_GETTEXTW writes into memory of the process that owns the tooltip: the tool's
// description and the text's room are put there, and the text read back from there.
#include "tests/windows/window/note_read.h"

#include <commctrl.h>

#include <memory>
#include <vector>

namespace korvel::win32 {
namespace {

constexpr std::size_t kTextRoom = 8192;  // characters
constexpr UINT kReadTimeoutMs = 5000;

struct FindTip {
  HWND owner;
  HWND tip = nullptr;
};

BOOL CALLBACK FindTooltip(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindTip*>(data);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) == TOOLTIPS_CLASSW && GetWindow(window, GW_OWNER) == find->owner) {
    find->tip = window;
    return FALSE;
  }
  return TRUE;
}

struct ProcessMemoryDeleter {
  HANDLE process;
  void operator()(void* at) const { VirtualFreeEx(process, at, 0, MEM_RELEASE); }
};

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

}  // namespace

std::optional<std::wstring> ReadNote(HWND window, HWND control) {
  FindTip find{window};
  EnumWindows(FindTooltip, reinterpret_cast<LPARAM>(&find));
  DWORD pid = 0;
  if (find.tip == nullptr || GetWindowThreadProcessId(find.tip, &pid) == 0)
    return std::nullopt;
  const std::unique_ptr<void, HandleCloser> process(
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
  if (!process)
    return std::nullopt;
  const std::size_t size = sizeof(TTTOOLINFOW) + kTextRoom * sizeof(wchar_t);
  const std::unique_ptr<void, ProcessMemoryDeleter> remote(
      VirtualAllocEx(process.get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE),
      ProcessMemoryDeleter{process.get()});
  if (!remote)
    return std::nullopt;
  auto* remoteText =
      reinterpret_cast<wchar_t*>(static_cast<char*>(remote.get()) + sizeof(TTTOOLINFOW));
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = remoteText;
  std::vector<wchar_t> text(kTextRoom, L'\0');
  DWORD_PTR ignored = 0;
  if (!WriteProcessMemory(process.get(), remote.get(), &tool, sizeof tool, nullptr) ||
      !WriteProcessMemory(process.get(), remoteText, text.data(), text.size() * sizeof(wchar_t),
                          nullptr) ||
      !SendMessageTimeoutW(find.tip, TTM_GETTEXTW, kTextRoom,
                           reinterpret_cast<LPARAM>(remote.get()), SMTO_ABORTIFHUNG, kReadTimeoutMs,
                           &ignored) ||
      !ReadProcessMemory(process.get(), remoteText, text.data(), text.size() * sizeof(wchar_t),
                         nullptr))
    return std::nullopt;
  text.back() = L'\0';
  return std::wstring(text.data());
}

}  // namespace korvel::win32

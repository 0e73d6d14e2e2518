// TTM_GETTEXTW writes into memory of the process that owns the tooltip: the tool's
// description and the text's room are put there, and the text read back from there.
#include "tests/windows/window/note_read.h"

#include <commctrl.h>

#include <vector>

#include "tests/windows/window/driver_support.h"
#include "tests/windows/window/remote_memory.h"

namespace korvel::win32 {
namespace {

constexpr std::size_t kTextRoom = 8192;  // characters

}  // namespace

std::optional<std::wstring> ReadNote(HWND window, HWND control) {
  HWND tip = OwnedWindow(window, TOOLTIPS_CLASSW, false);
  if (tip == nullptr)
    return std::nullopt;
  const RemoteMemory remote(tip, sizeof(TTTOOLINFOW) + kTextRoom * sizeof(wchar_t));
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = static_cast<wchar_t*>(remote.At(sizeof(TTTOOLINFOW)));
  std::vector<wchar_t> text(kTextRoom, L'\0');
  DWORD_PTR ignored = 0;
  if (!remote.Write(0, &tool, sizeof tool) ||
      !SendMessageTimeoutW(tip, TTM_GETTEXTW, kTextRoom, remote.Param(), SMTO_ABORTIFHUNG,
                           kReadTimeoutMs, &ignored) ||
      !remote.Read(sizeof(TTTOOLINFOW), text.data(), text.size() * sizeof(wchar_t)))
    return std::nullopt;
  text.back() = L'\0';
  return std::wstring(text.data());
}

}  // namespace korvel::win32

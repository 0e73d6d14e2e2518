#include "tests/windows/window/driver_support.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/windows/window/png_file.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

using namespace std::chrono_literals;

// A screenshot reads the screen until it stops changing: this long between reads, at most
// this many reads (a blinking lamp may never settle).
constexpr auto kShotSettle = 150ms;
constexpr int kShotReads = 20;
// The longest window text read.
constexpr int kTextRoom = 4096;

// The window's screen area, read back from the screen as the user sees it, as RGB rows.
std::vector<std::uint8_t> Capture(const RECT& frame) {
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  GdiFlush();
  std::vector<std::uint8_t> rgb;
  const auto* pixels = static_cast<const std::uint8_t*>(bits);
  for (int i = 0; i < width * height; ++i)
    rgb.insert(rgb.end(), {pixels[4 * i + 2], pixels[4 * i + 1], pixels[4 * i]});
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return rgb;
}

struct FindOwned {
  HWND owner;
  const wchar_t* windowClass;
  bool shownOnly;
  HWND found = nullptr;
};

BOOL CALLBACK FindOwnedWindow(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindOwned*>(data);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) == find->windowClass && GetWindow(window, GW_OWNER) == find->owner &&
      (!find->shownOnly || IsWindowVisible(window))) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND OwnedWindow(HWND owner, const wchar_t* windowClass, bool shownOnly) {
  FindOwned find{owner, windowClass, shownOnly};
  if (owner != nullptr)
    EnumWindows(FindOwnedWindow, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

std::string Text(HWND control) {
  std::vector<wchar_t> buffer(kTextRoom, L'\0');
  DWORD_PTR length = 0;
  if (control == nullptr ||
      !SendMessageTimeoutW(control, WM_GETTEXT, kTextRoom, reinterpret_cast<LPARAM>(buffer.data()),
                           SMTO_ABORTIFHUNG, kReadTimeoutMs, &length))
    return "<none>";
  return Utf8FromWide(std::wstring(buffer.data(), length));
}

std::string ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return Utf8FromWide(std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0)));
}

void Print(const std::string& name, const std::string& value) {
  const std::string line = name + "=" + value + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// A text the tool has just set is not on the screen until its WM_PAINT, which comes after
// every other message: the repaint asked for here is done by the tool's thread before
// RedrawWindow returns, and the screen is read until two reads a moment apart agree, as the
// X server shows a painted window a moment later.
bool Shot(HWND window, const std::string& file) {
  RECT frame;
  if (window == nullptr || !GetWindowRect(window, &frame))
    return false;
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  std::vector<std::uint8_t> shown = Capture(frame), before;
  for (int reads = 0; reads < kShotReads && shown != before; ++reads) {
    std::this_thread::sleep_for(kShotSettle);
    before = std::move(shown);
    shown = Capture(frame);
  }
  return WritePng(file, frame.right - frame.left, frame.bottom - frame.top, shown);
}

}  // namespace korvel::win32

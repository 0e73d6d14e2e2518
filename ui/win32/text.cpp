/*
 * Converts strings between UTF-8 and UTF-16 and reads window captions, asking Windows for the
 * length first and then filling a string of that size.
 */
#include "ui/win32/text.h"

#include <windows.h>

namespace korvel::win32 {
namespace {

// The whole of `bytes` through MultiByteToWideChar; a sequence the code page does not
// know becomes the code page's default character, never a cut text.
std::wstring Widen(UINT codePage, DWORD flags, const std::string& bytes, bool& ok) {
  ok = true;
  // A zero size makes MultiByteToWideChar fail, so without this an empty string would count as bad
  // input.
  if (bytes.empty())
    return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (length <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& utf8) {
  bool ok = false;
  // The strict pass fails on any malformed sequence, and only then is the whole text read again: a
  // lone byte E9 becomes é under code page 1252.
  std::wstring wide = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, ok);
  return ok ? wide : Widen(CP_ACP, 0, utf8, ok);
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One extra place for the terminator GetWindowTextW writes: "OK" needs 3, and the resize cuts it
  // back to 2.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int read = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(read > 0 ? read : 0));
  return text;
}

std::string Utf8FromWide(const std::wstring& wide) {
  if (wide.empty())
    return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace korvel::win32

// UTF-8 (catalogue texts once core/utf8.h has decoded them, error messages, the test
// driver) as the UTF-16 that Windows shows, and back.
#pragma once

#include <windows.h>

#include <string>

namespace korvel::win32 {

// UTF-8 to UTF-16; bytes that are not UTF-8 are read in the system's ANSI code page.
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);
// The window text of a window of this process.
std::wstring WindowText(HWND window);

}  // namespace korvel::win32

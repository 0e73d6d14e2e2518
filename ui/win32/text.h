// Texts for the controls: catalogue bytes in the encoding of their language, and
// UTF-8 (error messages, the test driver), both as the UTF-16 that Windows shows.
#pragma once

#include <cstdint>
#include <string>

namespace korvel::win32 {

// `bytes` read in the code page of `languageIndex` (GB2312 as 936, Big5 as 950);
// English bytes read as Latin-1, as every other face reads them.
std::wstring WideText(const std::string& bytes, std::int32_t languageIndex);
// UTF-8 to UTF-16; bytes that are not UTF-8 are read in the system's ANSI code page.
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);

}  // namespace korvel::win32

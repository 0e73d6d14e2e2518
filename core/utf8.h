// Catalogue texts are 8-bit bytes in the encoding of their language column; screens and
// terminals take UTF-8. Every face converts through here, so all show the same characters.
#pragma once

#include <cstdint>
#include <string>

namespace korvel {

// `bytes` read as Latin-1 (LanguageIndex 0 and anything unknown), GB2312 (1) or Big5 (2),
// as UTF-8. Never fails: a byte sequence the encoding does not know becomes U+FFFD.
std::string ToUtf8(const std::string& bytes, std::int32_t languageIndex);

}  // namespace korvel

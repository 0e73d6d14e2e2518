// Catalogue texts are 8-bit bytes in the encoding of their language column; screens and
// terminals take UTF-8. Every face converts through here, so all show the same characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// `bytes` read as Latin-1 (LanguageIndex 0 and anything unknown), GB2312 (1) or Big5 (2),
// as UTF-8. Never fails: a byte sequence the encoding does not know becomes U+FFFD.
std::string ToUtf8(const std::string& bytes, std::int32_t languageIndex);

// What a module sends is shown as Latin-1 in every language (one character per byte).
inline constexpr std::int32_t kModuleTextLanguage = 0;

// The number of characters of `text`; nothing when it is not UTF-8 (a stray byte, a sequence
// cut short, an overlong form, a surrogate).
std::optional<std::size_t> Utf8Length(std::string_view text);

}  // namespace korvel

// Conversions between our 8-bit texts (UTF-8) and the UTF-16LE bytes that
// regedit writes for whole files and for hex(1)/hex(2)/hex(7) values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// UTF-16LE bytes to UTF-8. Strict: an odd byte count or a lone surrogate gives nullopt.
std::optional<std::string> Utf16leToUtf8(std::string_view bytes);

// UTF-16LE bytes to UTF-8, never failing: a lone surrogate becomes U+FFFD and an
// odd last byte is dropped. For showing a stored value, where something beats nothing.
std::string Utf16leToUtf8Lenient(std::string_view bytes);

// UTF-8 text to UTF-16LE bytes. A byte that is not part of valid UTF-8 is taken
// as the Latin-1 character of the same value (the old 8-bit regedit files).
std::string Utf8ToUtf16le(std::string_view text);

}  // namespace korvel

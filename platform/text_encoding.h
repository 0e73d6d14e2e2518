// Text between UTF-8 and the 8-bit encodings of the catalogue (GB2312, Big5). POSIX
// converts with iconv, Windows with its code-page calls; callers never see which.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// One encoding under both its names, so each backend takes the one it knows.
struct TextEncoding {
  const char* iconvName;   // "GB2312"
  std::uint32_t codePage;  // 936
};

// `utf8` in `encoding`; nothing when a character has no form there (no look-alike is
// ever put in its place), when `utf8` is not UTF-8, or when the encoding is unknown.
std::optional<std::string> EncodeUtf8(std::string_view utf8, TextEncoding encoding);

// `bytes` in `encoding` as UTF-8. A sequence the encoding does not know becomes one
// U+FFFD and decoding goes on at the next byte, so no ASCII byte is ever swallowed.
// Nothing when the encoding itself is unknown.
std::optional<std::string> DecodeToUtf8(std::string_view bytes, TextEncoding encoding);

}  // namespace korvel

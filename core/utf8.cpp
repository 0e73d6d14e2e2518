#include "core/utf8.h"

#include "core/languages.h"
#include "platform/text_encoding.h"

namespace korvel {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// Without the converter modules: ASCII stays, everything else is unknown.
std::string AsciiOnly(const std::string& bytes) {
  std::string out;
  for (const unsigned char byte : bytes) {
    if (byte < 0x80)
      out += static_cast<char>(byte);
    else
      out += kReplacement;
  }
  return out;
}

}  // namespace

std::string ToUtf8(const std::string& bytes, std::int32_t languageIndex) {
  const Language& language = LanguageAt(languageIndex);
  if (language.index == 0)
    return Latin1ToUtf8(bytes);
  const std::optional<std::string> text =
      DecodeToUtf8(bytes, {.iconvName = language.encoding, .codePage = language.codePage});
  return text ? *text : AsciiOnly(bytes);
}

}  // namespace korvel

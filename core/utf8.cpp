/*
 * Turns catalogue bytes into UTF-8 and counts the characters of text that is UTF-8 already. ToUtf8
 * goes by the index of the language it looked up: 0 is converted here as Latin-1, any other goes
 * to the platform converter, with AsciiOnly as the fallback when that returns nothing. Utf8Length
 * stands apart: it walks the text from lead byte to lead byte through LeadOf and gives up at the
 * first malformed sequence.
 */
#include "core/utf8.h"

#include <optional>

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
      // A Latin-1 byte is its own code point, so two bytes are enough: 0xE9 becomes 0xC3 0xA9.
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

// Bytes in the sequence a UTF-8 lead byte starts, and the smallest character it may carry
// (a smaller one is an overlong form); nothing for a byte no sequence starts with.
struct Utf8Lead {
  std::size_t length;
  char32_t lowest;
  char32_t bits;
};

std::optional<Utf8Lead> LeadOf(unsigned char byte) {
  if (byte < 0x80)
    return Utf8Lead{.length = 1, .lowest = 0, .bits = byte};
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (byte >= 0xC2 && byte <= 0xDF)
    return Utf8Lead{.length = 2, .lowest = 0x80, .bits = byte & 0x1Fu};
  if (byte >= 0xE0 && byte <= 0xEF)
    return Utf8Lead{.length = 3, .lowest = 0x800, .bits = byte & 0x0Fu};
  if (byte >= 0xF0 && byte <= 0xF4)
    return Utf8Lead{.length = 4, .lowest = 0x10000, .bits = byte & 0x07u};
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> Utf8Length(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++characters) {
    const std::optional<Utf8Lead> lead = LeadOf(static_cast<unsigned char>(text[at]));
    // This test must come before the loop below, which reads text[at + k] unchecked.
    if (!lead || text.size() - at < lead->length)
      return std::nullopt;
    char32_t c = lead->bits;
    for (std::size_t k = 1; k < lead->length; ++k) {
      const auto next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xC0) != 0x80)
        return std::nullopt;
      c = (c << 6) | (next & 0x3Fu);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below 0x800, and F4 90 80
    // 80 to 0x110000.
    if (c < lead->lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return std::nullopt;
    at += lead->length;
  }
  return characters;
}

std::string ToUtf8(const std::string& bytes, std::int32_t languageIndex) {
  const Language& language = LanguageAt(languageIndex);
  if (language.index == 0)
    return Latin1ToUtf8(bytes);
  const std::optional<std::string> text =
      DecodeToUtf8(bytes, {.iconvName = language.encoding, .codePage = language.codePage});
  return text ? *text : AsciiOnly(bytes);
}

}  // namespace korvel

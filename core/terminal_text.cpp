/*
 * Spells out control characters in UTF-8 text as visible escapes and doubles backslashes, so the
 * two stay distinguishable.
 */
#include "core/terminal_text.h"

#include <cstdio>

namespace korvel {
namespace {

// UTF-8 of U+0080-U+009F: 0xC2 followed by 0x80-0x9F.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80, kC1Last = 0x9F;

std::string Escaped(const char* form, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, form, value);
  return text;
}

}  // namespace

std::string TerminalText(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    // Past the end, zero fails the range test, so a final 0xC2 is copied.
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
      text += Escaped("\\x%02X", byte);
    } else if (byte == kC1Lead && next >= kC1First && next <= kC1Last) {
      text += Escaped("\\u%04X", next);
      ++i;
    } else if (byte == '\\') {
      text += "\\\\";
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

}  // namespace korvel

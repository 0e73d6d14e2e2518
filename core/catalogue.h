// Every text the tool shows in the user's language: 63 messages in English
// (ASCII), Simplified Chinese (GB2312 bytes) and Traditional Chinese (Big5 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvel {

class MessageCatalogue {
 public:
  static constexpr int kRows = 63;
  static constexpr int kLanguages = 3;  // LanguageIndex: 0 English, 1 GB2312, 2 Big5

  // Builds all 189 cells; done once, before the application object exists.
  // The Chinese texts are encoded here (platform/text_encoding.h). Should a text fail to
  // encode (no such character, no converter), its cell holds the English text
  // instead, so that no cell is ever empty or half converted.
  MessageCatalogue();

  // Message `row` in language `languageIndex`: cell row * 3 + languageIndex.
  // A language outside 0-2 reads as English; a row outside 0-62 gives an
  // empty text. Neither happens with the tool's own callers.
  const std::string& Message(int row, std::int32_t languageIndex) const;
  const std::array<std::string, kRows * kLanguages>& cells() const { return cells_; }

 private:
  std::array<std::string, kRows * kLanguages> cells_;
  std::string outOfRange_;
};

}  // namespace korvel

#include "core/catalogue.h"

#include <optional>
#include <string_view>
#include <utility>

#include "core/catalogue_texts.h"
#include "core/languages.h"
#include "platform/text_encoding.h"

namespace korvel {
namespace {

// `text` in the encoding of `language`; false, leaving `out` alone, when a character has
// no form there: no transliteration, a missing character is a failure, never a look-alike.
bool Encode(std::string_view text, const Language& language, std::string& out) {
  std::optional<std::string> bytes =
      EncodeUtf8(text, {.iconvName = language.encoding, .codePage = language.codePage});
  if (!bytes) {
    return false;
  }
  out = std::move(*bytes);
  return true;
}

}  // namespace

MessageCatalogue::MessageCatalogue() {
  // Column 0 is ASCII as written; the Chinese columns are encoded here.
  const Language& simplified = korvel::kLanguages[1];
  const Language& traditional = korvel::kLanguages[2];
  const auto& texts = CatalogueTexts();
  for (int row = 0; row < kRows; ++row) {
    const CatalogueText& text = texts[row];
    const std::size_t first = static_cast<std::size_t>(row) * kLanguages;
    cells_[first] = text.english;
    // A text that cannot be encoded shows in English rather than garbled or empty.
    if (!Encode(text.simplified, simplified, cells_[first + 1])) {
      cells_[first + 1] = text.english;
    }
    if (!Encode(text.traditional, traditional, cells_[first + 2])) {
      cells_[first + 2] = text.english;
    }
  }
}

const std::string& MessageCatalogue::Message(int row, std::int32_t languageIndex) const {
  if (languageIndex < 0 || languageIndex >= kLanguages) {
    languageIndex = 0;
  }
  if (row < 0 || row >= kRows) {
    return outOfRange_;
  }
  return cells_[static_cast<std::size_t>(row) * kLanguages + languageIndex];
}

}  // namespace korvel

#include "core/catalogue.h"

#include <iconv.h>

#include <string_view>

#include "core/catalogue_texts.h"
#include "core/languages.h"

namespace korvel {
namespace {

// One iconv conversion descriptor from UTF-8, closed when it goes out of scope.
class Utf8Encoder {
 public:
  explicit Utf8Encoder(const char* encoding) : cd_(iconv_open(encoding, "UTF-8")) {}
  ~Utf8Encoder() {
    if (valid()) {
      iconv_close(cd_);
    }
  }
  Utf8Encoder(const Utf8Encoder&) = delete;
  Utf8Encoder& operator=(const Utf8Encoder&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `text` in the target encoding; false when a character has no
  // form there or the input is not UTF-8, leaving `out` partly written. No
  // transliteration: a missing character is a failure, never a look-alike.
  bool Encode(std::string_view text, std::string& out) {
    if (!valid()) {
      return false;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // initial shift state
    // GB2312 and Big5 never need more bytes than UTF-8; the rest is room to spare.
    out.assign(text.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* dest = out.data();
    std::size_t destLeft = out.size();
    if (iconv(cd_, &in, &inLeft, &dest, &destLeft) == static_cast<std::size_t>(-1) ||
        iconv(cd_, nullptr, nullptr, &dest, &destLeft) == static_cast<std::size_t>(-1)) {
      return false;
    }
    out.resize(out.size() - destLeft);
    return inLeft == 0;
  }

 private:
  iconv_t cd_;
};

}  // namespace

MessageCatalogue::MessageCatalogue() {
  // Column 0 is ASCII as written; the Chinese columns are encoded here.
  Utf8Encoder simplified(korvel::kLanguages[1].encoding);
  Utf8Encoder traditional(korvel::kLanguages[2].encoding);
  const auto& texts = CatalogueTexts();
  for (int row = 0; row < kRows; ++row) {
    const CatalogueText& text = texts[row];
    const std::size_t first = static_cast<std::size_t>(row) * kLanguages;
    cells_[first] = text.english;
    // A text that cannot be encoded shows in English rather than garbled or empty.
    if (!simplified.Encode(text.simplified, cells_[first + 1])) {
      cells_[first + 1] = text.english;
    }
    if (!traditional.Encode(text.traditional, cells_[first + 2])) {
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

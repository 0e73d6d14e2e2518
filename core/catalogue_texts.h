// The catalogue's texts as written, in UTF-8. MessageCatalogue converts the
// Chinese columns to their 8-bit encodings once, when it is built.
#pragma once

#include <array>

#include "core/catalogue.h"

namespace korvel {

struct CatalogueText {
  const char* english;      // ASCII
  const char* simplified;   // UTF-8; stored as GB2312
  const char* traditional;  // UTF-8; stored as Big5
};

// Row n holds message n.
const std::array<CatalogueText, MessageCatalogue::kRows>& CatalogueTexts();

}  // namespace korvel

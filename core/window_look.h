// How the window looks whatever toolkit draws it: the layout's colours against the
// desktop's colour scheme, and the faces the texts of each language are set in. Each
// window reads its scheme and installed faces from its toolkit and asks here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/form_controls.h"

namespace korvel {

// The colours of the desktop's scheme the layout uses, as a toolkit reads them; a desktop
// without a title-bar colour of its own gives none.
struct SchemeColours {
  std::optional<Rgb> activeCaption;
  Rgb highlight;
  Rgb btnFace;
  Rgb windowText;
};

// A colour of the layout: the fixed ones as they are, the scheme's from `scheme` (the
// classic title-bar blue where it has none); none for Colour::None.
std::optional<Rgb> RgbOf(Colour colour, const SchemeColours& scheme);

// The faces a text is set in, best first. A toolkit that falls back glyph by glyph takes
// them all, Latin ones first. One that sets a text in a single face (GDI) takes the first
// Latin face for English, and for Chinese the first installed face with its characters:
// one without them would show boxes.
struct TextFaces {
  // The layout's face, then the faces that stand in for it where it is missing.
  std::span<const char* const> latin;
  // Faces with the language's characters; none for English.
  std::span<const char* const> chinese;
};
TextFaces FacesOf(Face face, std::int32_t languageIndex);

// The language of the texts `row`'s control shows: the window's, or English for a
// control that shows Latin texts alone.
constexpr std::int32_t TextLanguage(const ControlRow& row, std::int32_t languageIndex) {
  return row.languageFont ? languageIndex : 0;
}

}  // namespace korvel

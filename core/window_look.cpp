#include "core/window_look.h"

#include <array>

#include "core/languages.h"

namespace korvel {
namespace {

// "MS Sans Serif" and "Times New Roman", then what a Linux desktop has in their place.
constexpr std::array<const char*, 4> kSansSerifFaces = {"MS Sans Serif", "Liberation Sans", "Arial",
                                                        "DejaVu Sans"};
constexpr std::array<const char*, 3> kSerifFaces = {"Times New Roman", "Liberation Serif",
                                                    "DejaVu Serif"};
// Windows' own Chinese faces of each language first; WenQuanYi, which has both, where the
// faces come from a Linux system (as under Wine).
constexpr std::array<const char*, 4> kSimplifiedFaces = {"SimSun", "Microsoft YaHei", "NSimSun",
                                                         "WenQuanYi Zen Hei"};
constexpr std::array<const char*, 4> kTraditionalFaces = {
    "MingLiU", "PMingLiU", "Microsoft JhengHei", "WenQuanYi Zen Hei"};

}  // namespace

std::optional<Rgb> RgbOf(Colour colour, const SchemeColours& scheme) {
  if (const std::optional<Rgb> fixed = FixedRgb(colour))
    return fixed;
  switch (colour) {
    case Colour::ActiveCaption:
      return scheme.activeCaption.value_or(kClassicActiveCaption);
    case Colour::Highlight:
      return scheme.highlight;
    case Colour::BtnFace:
      return scheme.btnFace;
    case Colour::WindowText:
      return scheme.windowText;
    default:
      return std::nullopt;
  }
}

TextFaces FacesOf(Face face, std::int32_t languageIndex) {
  TextFaces faces;
  if (face == Face::Serif)
    faces.latin = kSerifFaces;
  else
    faces.latin = kSansSerifFaces;
  switch (LanguageAt(languageIndex).index) {
    case 1:
      faces.chinese = kSimplifiedFaces;
      break;
    case 2:
      faces.chinese = kTraditionalFaces;
      break;
    default:
      break;
  }
  return faces;
}

}  // namespace korvel

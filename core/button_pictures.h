// The pictures on the window's buttons, described once for both windows: shapes on the
// picture's pixel grid, painted here into pixels at any scale, and the two language
// pictures as a word that each window writes in its own fonts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/rgb.h"

namespace korvel {

// The pictures the buttons carry beside or instead of their captions.
enum class Picture { None, Magnifier, Exit, SimplifiedChinese, TraditionalChinese };

// Shapes are described on the picture's grid of layout pixels, as they paint at 1. At
// another scale a device pixel takes the shape that covers the layout point at its centre:
// a line stays one layout pixel wide, a checkerboard keeps the layout's squares.
struct GridPoint {
  int x;
  int y;
};

// Every pixel of the rectangle.
struct FilledBox {
  int left;
  int top;
  int width;
  int height;
  Rgb colour;
};

// The pixels whose centres lie inside the polygon (even-odd), or on one of its right-hand
// edges.
struct FilledPolygon {
  std::vector<GridPoint> corners;
  Rgb colour;
};

// One pixel wide from corner to corner; a step that falls half-way between two pixels
// keeps to the one nearer the start of its segment.
struct Polyline {
  std::vector<GridPoint> corners;
  Rgb colour;
};

// The pixels whose top-left grid point lies within `radius` of `centre`.
struct Disc {
  GridPoint centre;
  double radius;
  Rgb colour;
  // The pixels with an odd x + y in this colour instead: a checkerboard.
  std::optional<Rgb> checker = std::nullopt;
  // The pixels with x + y above `shadeBeyond` in this colour: the side away from the light.
  std::optional<Rgb> shade = std::nullopt;
  int shadeBeyond = 0;
};

using PictureShape = std::variant<FilledBox, FilledPolygon, Polyline, Disc>;

// Shapes painted in order, each over what is there; what none covers stays transparent.
struct ShapeDrawing {
  int width;
  int height;
  std::vector<PictureShape> shapes;
};

// A word written in the middle of a transparent picture.
struct WordDrawing {
  int width;
  int height;
  std::string_view utf8;
  Rgb colour;
  int pixelSize;
};

// The faces the words are written in, best first: Windows' own Chinese faces, then those
// of a Linux desktop, whose "Sharp" face has bitmap strikes that stay crisp when small.
inline constexpr std::array<const char*, 6> kWordFaces = {
    "SimSun",          "MingLiU", "Microsoft YaHei", "WenQuanYi Zen Hei Sharp", "WenQuanYi Zen Hei",
    "Noto Sans CJK SC"};

using PictureDrawing = std::variant<ShapeDrawing, WordDrawing>;

// Pixels as 0xAARRGGBB, top row first.
struct PicturePixels {
  int width;
  int height;
  std::vector<std::uint32_t> argb;
};

// 16 x 16: grey ring, lens checkered cyan and white, blue handle to the lower right.
ShapeDrawing MagnifierDrawing();
// 16 x 16: an open door with a green arrow leading out.
ShapeDrawing ExitDrawing();
// 34 x 16: the characters 簡体 (Simplified Chinese) in red.
WordDrawing SimplifiedChineseWord();
// 34 x 16: the characters 繁體 (Traditional Chinese) in red.
WordDrawing TraditionalChineseWord();

// What `picture` shows; Picture::None is a picture of no pixels.
PictureDrawing DrawingOf(Picture picture);

// Exit is the one picture button the card loop greys: its picture has a greyed twin.
constexpr bool HasGreyedTwin(Picture picture) {
  return picture == Picture::Exit;
}

// `layoutPixels` at `scale` device pixels a layout pixel, a part of a pixel counted whole.
int DevicePixels(int layoutPixels, double scale);

// The shapes at `scale` device pixels a layout pixel, each edge where it falls at that
// scale: drawn anew, never a scaled copy; at 1 the grid's pixels themselves.
PicturePixels Paint(const ShapeDrawing& drawing, double scale = 1.0);

// The word for drawing at `scale`: the picture and the characters measured in device pixels.
WordDrawing Scaled(WordDrawing word, double scale);

// What a window shows for `picture` at `scale`: the shapes' pixels, painted here, or the
// word measured in device pixels, for the window to write in its own fonts.
using DrawnPicture = std::variant<PicturePixels, WordDrawing>;
DrawnPicture DrawAt(Picture picture, double scale);

// The greyed twin of a picture, for its disabled button: light greys only, so the picture
// reads as inactive, its transparency kept.
PicturePixels Greyed(PicturePixels pixels);

}  // namespace korvel

// The pictures on the window's buttons, described once for both windows: shapes on the
// picture's pixel grid, painted here into pixels, and the two language pictures as a word
// that each window writes in its own fonts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/rgb.h"

namespace korvel {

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

using Shape = std::variant<FilledBox, FilledPolygon, Polyline, Disc>;

// Shapes painted in order, each over what is there; what none covers stays transparent.
struct ShapeDrawing {
  int width;
  int height;
  std::vector<Shape> shapes;
};

// A word written in the middle of a transparent picture.
struct WordDrawing {
  int width;
  int height;
  std::string_view utf8;
  Rgb colour;
  int pixelSize;
};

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

PicturePixels Paint(const ShapeDrawing& drawing);

}  // namespace korvel

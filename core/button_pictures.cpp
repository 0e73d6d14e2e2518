#include "core/button_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvel {
namespace {

constexpr Rgb kRingLight{160, 160, 160};
constexpr Rgb kRingShade{96, 96, 96};
constexpr Rgb kLensCyan{0, 255, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kHandle{0, 0, 255};
constexpr Rgb kHandleEdge{0, 0, 128};
constexpr Rgb kDoorFrame{64, 64, 64};
constexpr Rgb kDoorLeaf{176, 104, 32};
constexpr Rgb kDoorLeafEdge{96, 48, 0};
constexpr Rgb kDoorKnob{255, 215, 0};
constexpr Rgb kArrowGreen{0, 160, 0};
constexpr Rgb kWordRed{255, 0, 0};
// The pixel size at which the two characters fill the 34 x 16 picture.
constexpr int kWordPixelSize = 15;
// What a product of whole layout pixels and a scale may be off by in floating point.
constexpr double kRoundingSlack = 1e-9;

// Paints shapes at a scale: each device pixel takes the colour of the shape that covers
// the layout point at its centre.
class Canvas {
 public:
  Canvas(const ShapeDrawing& drawing, double scale)
      : scale_(scale),
        pixels_{DevicePixels(drawing.width, scale), DevicePixels(drawing.height, scale), {}} {
    pixels_.argb.assign(
        static_cast<std::size_t>(pixels_.width) * static_cast<std::size_t>(pixels_.height), 0);
  }

  void operator()(const FilledBox& box) {
    ForEachPixel([&](int x, int y) {
      const double u = Centre(x), v = Centre(y);
      if (u >= box.left && u < box.left + box.width && v >= box.top && v < box.top + box.height)
        Set(x, y, box.colour);
    });
  }

  void operator()(const FilledPolygon& polygon) {
    ForEachPixel([&](int x, int y) {
      if (Inside(polygon.corners, Centre(x), Centre(y)))
        Set(x, y, polygon.colour);
    });
  }

  void operator()(const Polyline& line) {
    for (std::size_t i = 1; i < line.corners.size(); ++i)
      Segment(line.corners[i - 1], line.corners[i], line.colour);
  }

  void operator()(const Disc& disc) {
    ForEachPixel([&](int x, int y) {
      // The grid point a pixel stands for: at scale 1 its own top-left corner.
      const double px = Centre(x) - 0.5, py = Centre(y) - 0.5;
      if (std::hypot(px - disc.centre.x, py - disc.centre.y) > disc.radius)
        return;
      if (disc.shade && px + py > disc.shadeBeyond)
        Set(x, y, *disc.shade);
      else if (disc.checker && (Cell(x) + Cell(y)) % 2 != 0)
        Set(x, y, *disc.checker);
      else
        Set(x, y, disc.colour);
    });
  }

  PicturePixels Take() { return std::move(pixels_); }

 private:
  template <typename Paint>
  void ForEachPixel(Paint paint) {
    for (int y = 0; y < pixels_.height; ++y) {
      for (int x = 0; x < pixels_.width; ++x)
        paint(x, y);
    }
  }

  // The layout coordinate of the centre of device pixel `device`, across or down.
  double Centre(int device) const { return (device + 0.5) / scale_; }
  // The layout pixel that holds that centre: a checkerboard keeps to the layout's pixels.
  int Cell(int device) const { return static_cast<int>(std::floor(Centre(device))); }

  void Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= pixels_.width || y >= pixels_.height)
      return;
    pixels_.argb[static_cast<std::size_t>(y * pixels_.width + x)] =
        0xFF000000u | (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) |
        colour.blue;
  }

  static bool Inside(const std::vector<GridPoint>& corners, double px, double py) {
    bool inside = false;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
      const double xi = corners[i].x, yi = corners[i].y;
      const double xj = corners[j].x, yj = corners[j].y;
      if ((yi > py) != (yj > py) && px <= (xj - xi) * (py - yi) / (yj - yi) + xi)
        inside = !inside;
    }
    return inside;
  }

  // A band one layout pixel wide from the centre of pixel `from` to that of `to`, square at
  // both ends. Along its longer axis each device pixel takes those across whose centres lie
  // within half a layout pixel of the line; one exactly half-way keeps to the start's side.
  void Segment(GridPoint from, GridPoint to, Rgb colour) {
    const bool alongX = std::abs(to.x - from.x) >= std::abs(to.y - from.y);
    const int a0 = alongX ? from.x : from.y, a1 = alongX ? to.x : to.y;
    const int b0 = alongX ? from.y : from.x, b1 = alongX ? to.y : to.x;
    const double slope = a1 == a0 ? 0.0 : static_cast<double>(b1 - b0) / (a1 - a0);
    const int first = std::min(a0, a1), last = std::max(a0, a1);
    const int along = alongX ? pixels_.width : pixels_.height;
    const int across = alongX ? pixels_.height : pixels_.width;
    for (int i = 0; i < along; ++i) {
      const double u = Centre(i);
      if (u < first || u >= last + 1)
        continue;
      const double centre = b0 + 0.5 + (std::clamp(u - 0.5, 1.0 * first, 1.0 * last) - a0) * slope;
      for (int j = 0; j < across; ++j) {
        const double off = Centre(j) - centre;
        const bool inside = b1 < b0 ? off > -0.5 && off <= 0.5 : off >= -0.5 && off < 0.5;
        if (inside)
          alongX ? Set(i, j, colour) : Set(j, i, colour);
      }
    }
  }

  double scale_;
  PicturePixels pixels_;
};

}  // namespace

ShapeDrawing MagnifierDrawing() {
  return {16,
          16,
          {
              // The handle first: the ring covers its upper end.
              Polyline{{{9, 10}, {14, 15}}, kHandleEdge},
              Polyline{{{10, 9}, {15, 14}}, kHandleEdge},
              Polyline{{{9, 9}, {15, 15}}, kHandle},
              Disc{.centre = {6, 6},
                   .radius = 5.3,
                   .colour = kRingLight,
                   .shade = kRingShade,
                   .shadeBeyond = 13},
              Disc{.centre = {6, 6}, .radius = 3.6, .colour = kLensCyan, .checker = kWhite},
          }};
}

ShapeDrawing ExitDrawing() {
  return {16,
          16,
          {
              // The door frame and the open door leaf, its edge kept inside the frame.
              FilledBox{2, 2, 8, 13, kDoorFrame},
              FilledBox{3, 3, 6, 11, kWhite},
              FilledPolygon{{{3, 3}, {7, 5}, {7, 15}, {3, 13}}, kDoorLeaf},
              Polyline{{{6, 14}, {3, 13}, {3, 3}, {7, 5}, {7, 14}}, kDoorLeafEdge},
              FilledBox{6, 9, 1, 2, kDoorKnob},
              // The green arrow leading out to the right.
              FilledPolygon{{{9, 7}, {12, 7}, {12, 4}, {16, 8}, {12, 12}, {12, 9}, {9, 9}},
                            kArrowGreen},
          }};
}

WordDrawing SimplifiedChineseWord() {
  return {34, 16, "\xE7\xB0\xA1\xE4\xBD\x93", kWordRed, kWordPixelSize};  // 簡体
}

WordDrawing TraditionalChineseWord() {
  return {34, 16, "\xE7\xB9\x81\xE9\xAB\x94", kWordRed, kWordPixelSize};  // 繁體
}

PictureDrawing DrawingOf(Picture picture) {
  switch (picture) {
    case Picture::Magnifier:
      return MagnifierDrawing();
    case Picture::Exit:
      return ExitDrawing();
    case Picture::SimplifiedChinese:
      return SimplifiedChineseWord();
    case Picture::TraditionalChinese:
      return TraditionalChineseWord();
    case Picture::None:
      break;
  }
  return ShapeDrawing{0, 0, {}};
}

int DevicePixels(int layoutPixels, double scale) {
  return static_cast<int>(std::ceil(layoutPixels * scale - kRoundingSlack));
}

PicturePixels Paint(const ShapeDrawing& drawing, double scale) {
  Canvas canvas(drawing, scale);
  for (const PictureShape& shape : drawing.shapes)
    std::visit(canvas, shape);
  return canvas.Take();
}

WordDrawing Scaled(WordDrawing word, double scale) {
  word.width = DevicePixels(word.width, scale);
  word.height = DevicePixels(word.height, scale);
  word.pixelSize = static_cast<int>(std::lround(word.pixelSize * scale));
  return word;
}

DrawnPicture DrawAt(Picture picture, double scale) {
  PictureDrawing drawing = DrawingOf(picture);
  if (const auto* word = std::get_if<WordDrawing>(&drawing))
    return Scaled(*word, scale);
  return Paint(std::get<ShapeDrawing>(drawing), scale);
}

PicturePixels Greyed(PicturePixels pixels) {
  for (std::uint32_t& argb : pixels.argb) {
    const std::uint32_t alpha = argb >> 24;
    if (alpha == 0)
      continue;
    const std::uint32_t red = (argb >> 16) & 0xFF, green = (argb >> 8) & 0xFF, blue = argb & 0xFF;
    // The brightness as the eye weighs it, lifted into the light half of the greys.
    const std::uint32_t level = 128 + (red * 11 + green * 16 + blue * 5) / 32 / 3;
    argb = (alpha << 24) | (level << 16) | (level << 8) | level;
  }
  return pixels;
}

}  // namespace korvel

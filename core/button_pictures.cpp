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

class Canvas {
 public:
  explicit Canvas(const ShapeDrawing& drawing)
      : pixels_{drawing.width, drawing.height,
                std::vector<std::uint32_t>(static_cast<std::size_t>(drawing.width) *
                                               static_cast<std::size_t>(drawing.height),
                                           0)} {}

  void Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= pixels_.width || y >= pixels_.height)
      return;
    pixels_.argb[static_cast<std::size_t>(y * pixels_.width + x)] =
        0xFF000000u | (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) |
        colour.blue;
  }

  void operator()(const FilledBox& box) {
    for (int y = box.top; y < box.top + box.height; ++y) {
      for (int x = box.left; x < box.left + box.width; ++x)
        Set(x, y, box.colour);
    }
  }

  void operator()(const FilledPolygon& polygon) {
    for (int y = 0; y < pixels_.height; ++y) {
      for (int x = 0; x < pixels_.width; ++x) {
        if (Inside(polygon.corners, x + 0.5, y + 0.5))
          Set(x, y, polygon.colour);
      }
    }
  }

  void operator()(const Polyline& line) {
    for (std::size_t i = 1; i < line.corners.size(); ++i)
      Segment(line.corners[i - 1], line.corners[i], line.colour);
  }

  void operator()(const Disc& disc) {
    for (int y = 0; y < pixels_.height; ++y) {
      for (int x = 0; x < pixels_.width; ++x) {
        if (std::hypot(x - disc.centre.x, y - disc.centre.y) > disc.radius)
          continue;
        if (disc.shade && x + y > disc.shadeBeyond)
          Set(x, y, *disc.shade);
        else if (disc.checker && (x + y) % 2 != 0)
          Set(x, y, *disc.checker);
        else
          Set(x, y, disc.colour);
      }
    }
  }

  PicturePixels Take() { return std::move(pixels_); }

 private:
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

  // `distance` * `step` / `steps`, to the nearest whole pixel, half-way towards zero.
  static int Offset(int distance, int step, int steps) {
    const int away = (2 * std::abs(distance) * step + steps - 1) / (2 * steps);
    return distance < 0 ? -away : away;
  }

  void Segment(GridPoint from, GridPoint to, Rgb colour) {
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0)
      return Set(from.x, from.y, colour);
    for (int step = 0; step <= steps; ++step)
      Set(from.x + Offset(dx, step, steps), from.y + Offset(dy, step, steps), colour);
  }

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

PicturePixels Paint(const ShapeDrawing& drawing) {
  Canvas canvas(drawing);
  for (const Shape& shape : drawing.shapes)
    std::visit(canvas, shape);
  return canvas.Take();
}

}  // namespace korvel

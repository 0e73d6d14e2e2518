#include "core/button_pictures.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>

namespace korvel {
namespace {

constexpr Rgb kInk{10, 20, 30};
constexpr Rgb kOther{200, 100, 50};

// One letter a pixel, each row on a line of its own: '.' transparent, then the colours of
// `legend`; '?' for any other.
std::string Letters(const PicturePixels& pixels, const std::map<char, Rgb>& legend) {
  std::string rows;
  for (int y = 0; y < pixels.height; ++y) {
    std::string row = "\n";
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t argb = pixels.argb[static_cast<std::size_t>(y * pixels.width + x)];
      char letter = argb == 0 ? '.' : '?';
      for (const auto& [name, rgb] : legend) {
        const std::uint32_t want = 0xFF000000u | (std::uint32_t{rgb.red} << 16) |
                                   (std::uint32_t{rgb.green} << 8) | rgb.blue;
        if (argb == want)
          letter = name;
      }
      row += letter;
    }
    rows += row;
  }
  return rows;
}

struct ShapeCase {
  const char* name;
  Shape shape;
  std::string pixels;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, PaintsItsPixels) {
  const ShapeCase& c = GetParam();
  const PicturePixels pixels = Paint({6, 6, {c.shape}});
  EXPECT_EQ(Letters(pixels, {{'#', kInk}, {'o', kOther}}), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    testing::Values(
        ShapeCase{
            .name = "BoxCutAtThePictureEdge", .shape = FilledBox{4, 1, 5, 2, kInk}, .pixels = R"(
......
....##
....##
......
......
......)"},
        ShapeCase{.name = "PolygonTakesPixelCentresOnItsRightEdge",
                  .shape = FilledPolygon{{{1, 1}, {4, 1}, {1, 4}}, kInk},
                  .pixels = R"(
......
.###..
.##...
.#....
......
......)"},
        ShapeCase{.name = "LineHalfWayKeepsToItsStart",
                  .shape = Polyline{{{0, 0}, {4, 2}, {4, 5}}, kInk},
                  .pixels = R"(
##....
..##..
....#.
....#.
....#.
....#.)"},
        ShapeCase{.name = "LineBackwardsKeepsToItsStartToo",
                  .shape = Polyline{{{4, 2}, {0, 0}}, kInk},
                  .pixels = R"(
#.....
.##...
...##.
......
......
......)"},
        ShapeCase{.name = "DiscCheckered",
                  .shape = Disc{.centre = {2, 2}, .radius = 2.0, .colour = kInk, .checker = kOther},
                  .pixels = R"(
..#...
.#o#..
#o#o#.
.#o#..
..#...
......)"},
        ShapeCase{.name = "DiscShadedBeyondItsDiagonal",
                  .shape = Disc{.centre = {2, 2},
                                .radius = 2.0,
                                .colour = kInk,
                                .shade = kOther,
                                .shadeBeyond = 4},
                  .pixels = R"(
..#...
.###..
###oo.
.#oo..
..o...
......)"}),
    [](const auto& info) { return std::string(info.param.name); });

const std::map<char, Rgb> kPictureColours = {
    {'c', {0, 255, 255}}, {'w', {255, 255, 255}}, {'g', {160, 160, 160}}, {'d', {96, 96, 96}},
    {'b', {0, 0, 255}},   {'n', {0, 0, 128}},     {'f', {64, 64, 64}},    {'l', {176, 104, 32}},
    {'e', {96, 48, 0}},   {'k', {255, 215, 0}},   {'a', {0, 160, 0}},
};

// The buttons look as they always have, in both windows.
TEST(ButtonPictures, MagnifierPixels) {
  const std::string pixels = R"(
................
.....ggg........
...ggggggg......
..gggcwcggg.....
..ggcwcwcgd.....
.ggcwcwcwcdd....
.ggwcwcwcwdd....
.ggcwcwcwcdd....
..ggcwcwcdd.....
..gggcwcddd.....
...gddddddbn....
.....ddd..nbn...
...........nbn..
............nbn.
.............nbn
..............nb)";
  EXPECT_EQ(Letters(Paint(MagnifierDrawing()), kPictureColours), pixels);
}

TEST(ButtonPictures, ExitPixels) {
  const std::string pixels = R"(
................
................
..ffffffff......
..feewwwwf......
..feleewwf..a...
..felllewf..aa..
..felllewf..aaa.
..felllewaaaaaaa
..felllewaaaaaaa
..fellkewf..aaa.
..fellkewf..aa..
..felllewf..a...
..felllewf......
..feellewf......
..fffeeeff......
................)";
  EXPECT_EQ(Letters(Paint(ExitDrawing()), kPictureColours), pixels);
}

TEST(ButtonPictures, LanguageWordsAreTheTwoRedWordsAtOneSize) {
  const WordDrawing simplified = SimplifiedChineseWord();
  const WordDrawing traditional = TraditionalChineseWord();
  EXPECT_EQ(simplified.utf8, "\xE7\xB0\xA1\xE4\xBD\x93");   // 簡体
  EXPECT_EQ(traditional.utf8, "\xE7\xB9\x81\xE9\xAB\x94");  // 繁體
  for (const WordDrawing& word : {simplified, traditional}) {
    EXPECT_EQ(std::tie(word.width, word.height, word.pixelSize), std::make_tuple(34, 16, 15));
    EXPECT_EQ(std::tie(word.colour.red, word.colour.green, word.colour.blue),
              std::make_tuple(255, 0, 0));
  }
}

}  // namespace
}  // namespace korvel

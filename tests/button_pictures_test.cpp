/*
 * Checks the button pictures without a window, by painting drawings into ARGB pixels and looking
 * at the result. Single shapes and the two whole pictures are turned into rows of letters and
 * compared with grids written in the tests, so a failure shows as a picture. Larger scales are
 * compared with the 1x painting instead, by colours used and by how many pixels agree. The
 * language words stay text with a size and a colour here, so their tests look at those numbers and
 * not at pixels.
 */
#include "core/button_pictures.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <variant>

namespace korvel {
namespace {

// The two test colours differ from each other, so a grid shows which of a shape's colours landed
// on a pixel.
constexpr Rgb kInk{10, 20, 30};
constexpr Rgb kOther{200, 100, 50};

// One letter a pixel, each row on a line of its own: '.' transparent, then the colours of
// `legend`; '?' for any other.
std::string Letters(const PicturePixels& pixels, const std::map<char, Rgb>& legend) {
  std::string rows;
  for (int y = 0; y < pixels.height; ++y) {
    // The line break comes before the row, not after it, because the expected raw strings open
    // with one right after their parenthesis and end without one.
    std::string row = "\n";
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t argb = pixels.argb[static_cast<std::size_t>(y * pixels.width + x)];
      // Only a pixel that is zero in all four bytes counts as transparent. Everything else starts
      // as '?' and keeps it unless a legend colour matches.
      char letter = argb == 0 ? '.' : '?';
      for (const auto& [name, rgb] : legend) {
        // The legend colour as an opaque pixel: kInk {10, 20, 30} becomes 0xFF0A141E. A
        // half-transparent or blended pixel therefore never matches and shows as '?'.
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
  PictureShape shape;
  std::string pixels;
  // At 1.5 the layout gives 9 x 9 pixels. The box from x 4 and y 1, 5 wide and 2 high, then runs
  // from x 6 past the edge and from y 1.5 to 4.5: centres at 1.5, 2.5 and 3.5 are in, the one at
  // 4.5 is out, which gives three rows.
  double scale = 1.0;  // device pixels a layout pixel, on a 6 x 6 layout
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

// Each shape is painted alone on a 6 x 6 layout, so every pixel it does not cover must stay
// transparent.
TEST_P(ShapeTest, PaintsItsPixels) {
  const ShapeCase& c = GetParam();
  const PicturePixels pixels = Paint({6, 6, {c.shape}}, c.scale);
  EXPECT_EQ(Letters(pixels, {{'#', kInk}, {'o', kOther}}), c.pixels);
}

// Cases that settle a tie: the triangle's slanted edge is x + y = 5, and pixel (3, 1) with its
// centre at (3.5, 1.5) lies on it and is painted. The line from (0, 0) to (4, 2) is at y 0.5 for x
// 1 and stays in row 0, while drawn from (4, 2) it takes row 1 there. In the checkered disc an
// even x + y has the main colour, an odd one the other. The shaded disc changes colour where x + y
// exceeds 4, so (2, 2) is plain and (3, 2) shaded.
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
......)"},
        // At another scale each shape is drawn anew on the finer grid: a line keeps one
        // layout pixel's width, an edge falls where it falls, not on the layout's pixels.
        ShapeCase{.name = "LineAtTwiceTheScale",
                  .shape = Polyline{{{0, 0}, {4, 2}, {4, 5}}, kInk},
                  .pixels = R"(
##..........
####........
..####......
....####....
......####..
........##..
........##..
........##..
........##..
........##..
........##..
........##..)",
                  .scale = 2.0},
        ShapeCase{.name = "PolygonAtTwiceTheScale",
                  .shape = FilledPolygon{{{1, 1}, {4, 1}, {1, 4}}, kInk},
                  .pixels = R"(
............
............
..######....
..#####.....
..####......
..###.......
..##........
..#.........
............
............
............
............)",
                  .scale = 2.0},
        ShapeCase{.name = "BoxAtOneAndAHalf",
                  .shape = FilledBox{4, 1, 5, 2, kInk},
                  .pixels = R"(
.........
......###
......###
......###
.........
.........
.........
.........
.........)",
                  .scale = 1.5}),
    [](const auto& info) { return std::string(info.param.name); });

// Every colour appears once, so a pixel has one letter at most. A picture that gains a colour
// needs an entry here, or its pixels read '?'.
const std::map<char, Rgb> kPictureColours = {
    {'c', {0, 255, 255}}, {'w', {255, 255, 255}}, {'g', {160, 160, 160}}, {'d', {96, 96, 96}},
    {'b', {0, 0, 255}},   {'n', {0, 0, 128}},     {'f', {64, 64, 64}},    {'l', {176, 104, 32}},
    {'e', {96, 48, 0}},   {'k', {255, 215, 0}},   {'a', {0, 160, 0}},
};

// The buttons look as they always have, in both windows.
TEST(ButtonPictures, MagnifierPixels) {
  // The handle is three pixels wide and runs off the corner: in the last row it starts at column
  // 14, so its third pixel is cut.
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
  // In rows 7 and 8 the green covers columns 9 to 15 and so replaces the frame's 'f' at column 9;
  // it has to be painted over the door.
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
    // Tuples let one comparison cover width, height and letter size. Running it for both words
    // keeps them at the same size.
    EXPECT_EQ(std::tie(word.width, word.height, word.pixelSize), std::make_tuple(34, 16, 15));
    EXPECT_EQ(std::tie(word.colour.red, word.colour.green, word.colour.blue),
              std::make_tuple(255, 0, 0));
  }
}

struct ScaleCase {
  const char* name;
  // A function and not a drawing, so each test builds its picture anew for both scales.
  ShapeDrawing (*drawing)();
  double scale;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

class PictureScale : public testing::TestWithParam<ScaleCase> {};

// A high-resolution screen gets the picture drawn at its scale: as sharp as at 1 (each
// pixel one of the picture's own colours, no blend), the same picture, and finer than
// its 1x pixels made larger.
TEST_P(PictureScale, IsDrawnAnewNotEnlarged) {
  const ScaleCase& c = GetParam();
  const PicturePixels small = Paint(c.drawing());
  const PicturePixels large = Paint(c.drawing(), c.scale);
  // 32 pixels a side at scale 2, 24 at 1.5. A wrong size stops the test here, before the loops
  // below rely on it.
  ASSERT_EQ(large.width, DevicePixels(16, c.scale));
  ASSERT_EQ(large.height, DevicePixels(16, c.scale));
  // Holds the transparent value too, as the 1x picture has clear pixels. A smoothed edge would
  // bring in a value outside this set.
  const std::set<std::uint32_t> colours(small.argb.begin(), small.argb.end());
  std::size_t same = 0;
  for (int y = 0; y < large.height; ++y) {
    for (int x = 0; x < large.width; ++x) {
      const std::uint32_t pixel = large.argb[static_cast<std::size_t>(y * large.width + x)];
      EXPECT_TRUE(colours.contains(pixel)) << x << "," << y;
      // The 1x pixel under this one, as an enlargement would copy it.
      const auto under = static_cast<std::size_t>(static_cast<int>(y / c.scale) * small.width +
                                                  static_cast<int>(x / c.scale));
      // Counts the pixels that a plain enlargement would give as well. At 1.5, pixel (4, 7) falls
      // back to column 2 and row 4, index 4 * 16 + 2 = 66; both are cut to whole numbers before
      // the row is multiplied.
      same += pixel == small.argb[under];
    }
  }
  EXPECT_LT(same, large.argb.size()) << "no more than the 1x picture made larger";
  // At scale 2 there are 1024 pixels, so more than 768 must agree; at 1.5 there are 576, so more
  // than 432.
  EXPECT_GT(same, large.argb.size() * 3 / 4) << "the same picture";
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureScale,
                         testing::Values(ScaleCase{"MagnifierAt2", MagnifierDrawing, 2.0},
                                         ScaleCase{"MagnifierAt1_5", MagnifierDrawing, 1.5},
                                         ScaleCase{"ExitAt2", ExitDrawing, 2.0},
                                         ScaleCase{"ExitAt1_5", ExitDrawing, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonPictures, WordsAreMeasuredInDevicePixelsAtTheirScale) {
  const DrawnPicture drawn = DrawAt(Picture::SimplifiedChinese, 2.0);
  // Stops the test before std::get, which throws when the variant holds the other type.
  ASSERT_TRUE(std::holds_alternative<WordDrawing>(drawn));
  const WordDrawing& twice = std::get<WordDrawing>(drawn);
  EXPECT_EQ(std::tie(twice.width, twice.height, twice.pixelSize), std::make_tuple(68, 32, 30));
  const WordDrawing half = Scaled(TraditionalChineseWord(), 1.5);
  // 34 x 16 becomes 51 x 24, and the letter size 15 becomes 22.5, which must round up to 23.
  EXPECT_EQ(std::tie(half.width, half.height, half.pixelSize), std::make_tuple(51, 24, 23));
  EXPECT_TRUE(std::holds_alternative<PicturePixels>(DrawAt(Picture::Exit, 1.0)));
}

TEST(ButtonPictures, TheGreyedTwinIsLightGreyWhereThePictureIsAndClearElsewhere) {
  const PicturePixels exit = Paint(ExitDrawing());
  const PicturePixels grey = Greyed(exit);
  ASSERT_EQ(grey.argb.size(), exit.argb.size());
  for (std::size_t i = 0; i < exit.argb.size(); ++i) {
    const std::uint32_t pixel = grey.argb[i];
    // Transparency has to be carried over pixel by pixel, so the grey twin keeps the picture's
    // outline.
    EXPECT_EQ(pixel >> 24, exit.argb[i] >> 24);
    // The lowest byte is taken as the grey level; multiplied by 0x010101 it repeats in all three
    // colours, so 0xD5 must give 0xD5D5D5. Levels under 128 would be too dark. The fixed pixel
    // checked after the loop is row 3, column 5, a 'w' in the grid of ExitPixels.
    const std::uint32_t level = pixel & 0xFF;
    if (pixel >> 24 != 0) {
      EXPECT_TRUE(level >= 128 && pixel == (0xFF000000u | level * 0x010101u)) << i;
    }
  }
  // White, the door's opening: the lightest grey there is here.
  EXPECT_EQ(grey.argb[3 * 16 + 5], 0xFFD5D5D5u);
  EXPECT_TRUE(HasGreyedTwin(Picture::Exit));
  EXPECT_FALSE(HasGreyedTwin(Picture::Magnifier));
}

}  // namespace
}  // namespace korvel

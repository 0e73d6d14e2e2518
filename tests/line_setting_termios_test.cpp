// Line settings to termios and back: the POSIX serial backend's and the simulator's form.
#include <termios.h>

#include <gtest/gtest.h>

#include "platform/line_setting.h"

namespace korvel {
namespace {

struct TermiosCase {
  const char* name;
  const char* text;
  const char* readBack;  // what the termios gives back, as text
};

void PrintTo(const TermiosCase& c, std::ostream* os) {
  *os << c.name;
}

class LineSettingTermiosTest : public testing::TestWithParam<TermiosCase> {};

TEST_P(LineSettingTermiosTest, TextToTermiosAndBack) {
  const auto parsed = ParseLineSetting(GetParam().text);
  ASSERT_TRUE(parsed.has_value());
  termios tio{};
  ASSERT_TRUE(ToTermios(*parsed, tio));
  const auto back = LineSettingFromTermios(tio);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(LineSettingText(*back), GetParam().readBack);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineSettingTermiosTest,
    testing::Values(
        TermiosCase{.name = "default", .text = "19200,E,8,1", .readBack = "19200,e,8,1"},
        TermiosCase{.name = "none_slowest", .text = "50,n,8,1", .readBack = "50,n,8,1"},
        TermiosCase{.name = "odd_7_2", .text = "9600,o,7,2", .readBack = "9600,o,7,2"},
        TermiosCase{.name = "mark", .text = "38400,m,8,1", .readBack = "38400,m,8,1"},
        TermiosCase{.name = "space_6", .text = "57600,s,6,1", .readBack = "57600,s,6,1"},
        TermiosCase{.name = "fastest_5", .text = "4000000,n,5,1", .readBack = "4000000,n,5,1"},
        // termios has one flag for more than one stop bit
        TermiosCase{.name = "one_and_half", .text = "1200,e,5,1.5", .readBack = "1200,e,5,2"}),
    [](const auto& info) { return info.param.name; });

TEST(LineSettingTermiosTest, AHungUpLineReadsAsNothing) {
  termios tio{};
  ASSERT_TRUE(ToTermios({.baud = 9600}, tio));
  ::cfsetospeed(&tio, B0);
  EXPECT_FALSE(LineSettingFromTermios(tio).has_value());
}

}  // namespace
}  // namespace korvel

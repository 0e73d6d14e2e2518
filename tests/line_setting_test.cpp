/*
 * Checks how a text such as "19200,e,8,1" is parsed into baud rate, parity, data bits and stop
 * bits. One table of cases lists texts with the exact setting they must give, another lists texts
 * that must give nothing at all. A last test runs the program's own table of settings through the
 * same parser and pins its order and its default entry. The cases share no state, so a new rule
 * for the parser needs just a new row.
 */
#include "platform/line_setting.h"

#include <gtest/gtest.h>

#include "link/module_link.h"

namespace korvel {
namespace {

struct AcceptedCase {
  const char* name;
  const char* text;
  LineSetting setting;
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// struct's bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os) {
  *os << c.name;
}

class LineSettingAcceptedTest : public testing::TestWithParam<AcceptedCase> {};

TEST_P(LineSettingAcceptedTest, Parses) {
  const auto parsed = ParseLineSetting(GetParam().text);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, GetParam().setting);
}

// The rows cover the five parity letters, capitals included, data bits from 5 to 8 and the three
// stop bit forms 1, 1.5 and 2.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineSettingAcceptedTest,
    testing::Values(
        AcceptedCase{"default_19200_e", "19200,e,8,1", {19200, Parity::Even, 8, StopBits::One}},
        AcceptedCase{"lowest_4800_n", "4800,n,8,1", {4800, Parity::None, 8, StopBits::One}},
        AcceptedCase{"highest_115200_e", "115200,e,8,1", {115200, Parity::Even, 8, StopBits::One}},
        AcceptedCase{"odd_7_2", "9600,o,7,2", {9600, Parity::Odd, 7, StopBits::Two}},
        AcceptedCase{
            "mark_5_one_and_half", "1200,m,5,1.5", {1200, Parity::Mark, 5, StopBits::OnePointFive}},
        AcceptedCase{"space_upper_6", "300,S,6,1", {300, Parity::Space, 6, StopBits::One}},
        AcceptedCase{"upper_even", "38400,E,8,1", {38400, Parity::Even, 8, StopBits::One}},
        AcceptedCase{"fast_4000000", "4000000,n,8,1", {4000000, Parity::None, 8, StopBits::One}}),
    [](const auto& info) { return info.param.name; });

struct RejectedCase {
  const char* name;
  const char* text;
};

void PrintTo(const RejectedCase& c, std::ostream* os) {
  *os << c.name;
}

class LineSettingRejectedTest : public testing::TestWithParam<RejectedCase> {};

TEST_P(LineSettingRejectedTest, GivesNothing) {
  EXPECT_FALSE(ParseLineSetting(GetParam().text).has_value());
}

// Parsing is strict, with no trimming or rounding: "1.0" is refused though "1" is taken, and a
// leading zero or blank spoils the text. The huge rate does not fit in 32 bits, so it must fail
// instead of wrapping round to some other number.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineSettingRejectedTest,
    testing::Values(
        RejectedCase{"empty", ""}, RejectedCase{"baud_only", "19200"},
        RejectedCase{"three_fields", "19200,e,8"}, RejectedCase{"trailing_comma", "19200,e,8,1,"},
        RejectedCase{"five_fields", "19200,e,8,1,x"}, RejectedCase{"unknown_parity", "19200,x,8,1"},
        RejectedCase{"long_parity", "19200,ee,8,1"}, RejectedCase{"empty_parity", "19200,,8,1"},
        RejectedCase{"nine_data_bits", "19200,e,9,1"},
        RejectedCase{"four_data_bits", "19200,e,4,1"},
        RejectedCase{"three_stop_bits", "19200,e,8,3"},
        RejectedCase{"stop_one_point_zero", "19200,e,8,1.0"},
        RejectedCase{"nonstandard_baud", "14400,n,8,1"}, RejectedCase{"zero_baud", "0,n,8,1"},
        RejectedCase{"leading_zero_baud", "019200,e,8,1"},
        RejectedCase{"negative_baud", "-9600,n,8,1"},
        RejectedCase{"huge_baud", "99999999999,n,8,1"},
        RejectedCase{"leading_blank", " 19200,e,8,1"},
        RejectedCase{"blank_after_comma", "19200, e,8,1"},
        RejectedCase{"keyword_form", "baud=19200 parity=e data=8 stop=1"}),
    [](const auto& info) { return info.param.name; });

// The order of the table is part of what is tested: rates ascend, and each rate comes first
// without parity, then with even parity.
TEST(LineSettingTableTest, EveryEntryParsesToItsOwnValues) {
  for (std::size_t i = 0; i < LineSettingTable.size(); ++i) {
    const auto parsed = ParseLineSetting(LineSettingTable[i]);
    ASSERT_TRUE(parsed.has_value()) << LineSettingTable[i];
    // The index i / 2 stays inside these six rates for up to twelve table entries, so a longer
    // table needs more rates here too.
    const std::uint32_t bauds[] = {4800, 9600, 19200, 38400, 57600, 115200};
    // For entry 5, 5 / 2 = 2 picks 19200 and the odd index means even parity, which is
    // "19200,e,8,1".
    EXPECT_EQ(parsed->baud, bauds[i / 2]) << i;
    EXPECT_EQ(parsed->parity, i % 2 == 0 ? Parity::None : Parity::Even) << i;
    EXPECT_EQ(parsed->dataBits, 8);
    EXPECT_EQ(parsed->stopBits, StopBits::One);
  }
  // Inserting an entry ahead of the default shifts it, and this check then fails until the index
  // is moved along.
  EXPECT_STREQ(LineSettingTable[kDefaultLineSettingIndex], "19200,e,8,1");
}

}  // namespace
}  // namespace korvel

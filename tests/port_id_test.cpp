// Every form of a port's name comes from its identity, and reads back into it.
#include "platform/port_id.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel {
namespace {

// Windows needs the device prefix for numbers from 10 up and accepts it below, so one form serves
// them all. The size of 9 is four prefix characters, once the escapes are resolved, plus the five
// of COM12.
TEST(PortIdTest, SystemNameHasTheSameFormForEveryNumber) {
  EXPECT_EQ(PortId::Com(1).SystemName(), "\\\\.\\COM1");
  EXPECT_EQ(PortId::Com(7).SystemName(), "\\\\.\\COM7");
  EXPECT_EQ(PortId::Com(12).SystemName(), "\\\\.\\COM12");
  EXPECT_EQ(PortId::Com(12).SystemName().size(), 9u);
}

TEST(PortIdTest, ValueNameAndDisplayName) {
  EXPECT_EQ(PortId::Com(5).ValueName(), "COM5");
  EXPECT_EQ(PortId::Com(5).DisplayName(), "COM5");
  // A device that was given a number is shown as COMn, and one without a number by its path. The 7
  // at the end of /dev/pts/7 is not taken for a port number.
  EXPECT_EQ(PortId::Device("/dev/ttyUSB0", 3).DisplayName(), "COM3");
  EXPECT_EQ(PortId::Device("/dev/pts/7").DisplayName(), "/dev/pts/7");
  EXPECT_FALSE(PortId::Device("/dev/pts/7").HasNumber());
  EXPECT_EQ(PortRangeName(1, 16), "COM1-COM16");
}

TEST(PortIdTest, TheDeviceIsKeptAsGiven) {
  // Whatever the device text is, a backend decides; the identity only carries it.
  EXPECT_EQ(PortId::Device("rfc2217://bench:4001").device(), "rfc2217://bench:4001");
  EXPECT_EQ(PortId::Com(4).device(), "");
  // Equality takes in the device text: both identities have number 4, but only one carries a path.
  EXPECT_NE(PortId::Com(4), PortId::Device("/dev/ttyS3", 4));
}

// An empty optional means that the reader must refuse the text. asSystemName defaults to empty, so
// only rows with a valid system name need to set it.
struct NameCase {
  const char* name;
  const char* text;
  std::optional<std::int32_t> asName;                       // NumberOfName
  std::optional<std::int32_t> asText;                       // NumberOfText
  std::optional<std::int32_t> asSystemName = std::nullopt;  // NumberOfSystemName
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Failures then show the row's name instead of raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class PortTextTest : public testing::TestWithParam<NameCase> {};

// Each text goes through all three readers, so a row also proves which of them refuse it: "5" is a
// number as text but neither a name nor a system name.
TEST_P(PortTextTest, ReadsTheNumber) {
  const NameCase& c = GetParam();
  EXPECT_EQ(PortId::NumberOfName(c.text), c.asName);
  EXPECT_EQ(PortId::NumberOfText(c.text), c.asText);
  EXPECT_EQ(PortId::NumberOfSystemName(c.text), c.asSystemName);
}

// Letter case does not matter, but a leading zero does: COM01 and its system form are refused,
// while the bare text "05" gives 5. A digit outside ASCII does not count as one. The row names
// become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, PortTextTest,
    testing::Values(NameCase{.name = "Upper", .text = "COM1", .asName = 1, .asText = {}},
                    NameCase{.name = "Lower", .text = "com16", .asName = 16, .asText = {}},
                    NameCase{.name = "Large", .text = "COM255", .asName = 255, .asText = {}},
                    NameCase{.name = "LeadingZero", .text = "COM01", .asName = {}, .asText = {}},
                    NameCase{.name = "Prefix", .text = "COM", .asName = {}, .asText = {}},
                    NameCase{.name = "Other", .text = "TTY1", .asName = {}, .asText = {}},
                    NameCase{.name = "Negative", .text = "COM-1", .asName = {}, .asText = {}},
                    NameCase{.name = "Digits", .text = "5", .asName = {}, .asText = 5},
                    NameCase{.name = "Padded", .text = "05", .asName = {}, .asText = 5},
                    NameCase{.name = "Trailing", .text = "5x", .asName = {}, .asText = {}},
                    NameCase{.name = "Empty", .text = "", .asName = {}, .asText = {}},
                    NameCase{.name = "FullWidthDigit", .text = "COM３", .asName = {}, .asText = {}},
                    NameCase{.name = "SystemName",
                             .text = "\\\\.\\COM3",
                             .asName = {},
                             .asText = {},
                             .asSystemName = 3},
                    NameCase{.name = "SystemNameLarge",
                             .text = "\\\\.\\com255",
                             .asName = {},
                             .asText = {},
                             .asSystemName = 255},
                    NameCase{.name = "SystemNameOfAnotherDevice",
                             .text = "\\\\.\\NUL",
                             .asName = {},
                             .asText = {}},
                    NameCase{.name = "SystemNameWithALeadingZero",
                             .text = "\\\\.\\COM03",
                             .asName = {},
                             .asText = {}}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvel

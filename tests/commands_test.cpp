// Command builders, field cuts and display texts of the command set.
#include "core/commands.h"

#include <gtest/gtest.h>

#include <string>

#include "core/catalogue.h"
#include "core/messages.h"
#include "link/frame.h"

namespace korvel {
namespace {

// Checks the text functions of the command set without any link or port. Commands are compared
// with their expected strings, replies are written out by hand and cut into fields, and display
// texts are compared whole. Frame gives what BuildFrame makes, check characters included, and
// serves to confirm that the handwritten replies are real frames. Line only joins the parts it is
// given, so the tables can also hold replies that are cut short or have no check at all.
std::string Frame(std::uint8_t lead, std::string_view text) {
  const std::vector<std::uint8_t> bytes = BuildFrame(lead, text);
  return std::string(bytes.begin(), bytes.end());
}

struct BaudRateRow {
  const char* name;
  // Each speed takes two places, no parity first and then even: 19200 has 4 and 5.
  std::int32_t index;
  const char* command;
};

void PrintTo(const BaudRateRow& row, std::ostream* os) {
  *os << row.name;
}

class BaudRateCommandTest : public ::testing::TestWithParam<BaudRateRow> {};

TEST_P(BaudRateCommandTest, IsE01AndTheIndexAsOneUppercaseHexDigit) {
  EXPECT_EQ(BaudRateCommand(GetParam().index), GetParam().command);
  // Indexes 10 and 11 must stay one character, A and B; written as decimal numbers they would make
  // the command five long.
  EXPECT_EQ(BaudRateCommand(GetParam().index).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BaudRateCommandTest,
    ::testing::Values(BaudRateRow{"B4800n", 0, "E010"}, BaudRateRow{"B4800e", 1, "E011"},
                      BaudRateRow{"B9600n", 2, "E012"}, BaudRateRow{"B9600e", 3, "E013"},
                      BaudRateRow{"B19200n", 4, "E014"}, BaudRateRow{"B19200e", 5, "E015"},
                      BaudRateRow{"B38400n", 6, "E016"}, BaudRateRow{"B38400e", 7, "E017"},
                      BaudRateRow{"B57600n", 8, "E018"}, BaudRateRow{"B57600e", 9, "E019"},
                      BaudRateRow{"B115200n", 10, "E01A"}, BaudRateRow{"B115200e", 11, "E01B"}),
    [](const ::testing::TestParamInfo<BaudRateRow>& info) { return std::string(info.param.name); });

TEST(BaudRateCommand, IndexThatNamesNoLineSettingGivesNoCommand) {
  // Outside 0 to 11 the result is empty, so a caller can tell that there is nothing to send. 12
  // would still fit one hex digit, 16 would not; both are refused.
  EXPECT_EQ(BaudRateCommand(-1), "");
  EXPECT_EQ(BaudRateCommand(12), "");
  EXPECT_EQ(BaudRateCommand(16), "");
}

TEST(CommandTexts, AreTheModuleVocabulary) {
  // The constants are C strings, so STREQ is needed to compare their characters instead of their
  // addresses.
  EXPECT_STREQ(kProbeCommand, "S01");
  EXPECT_STREQ(kVersionCommand, "V01");
  EXPECT_STREQ(kCustomerCommand, "G06");
  EXPECT_STREQ(kReadCardCommand, "A00F");
}

TEST(CommandTexts, ClearCommandIsF06AndThirtyTwoAsterisks) {
  EXPECT_EQ(std::string(kClearCommand), "F06" + std::string(32, '*'));
  // 3 characters of command and 32 asterisks.
  EXPECT_EQ(std::string(kClearCommand).size(), 35u);
  // As a module frame it carries the check characters "4F".
  EXPECT_EQ(Frame(kModuleLead, kClearCommand).substr(36, 3), "4F\r");
}

struct CutRow {
  const char* name;
  // Has the signature the four field functions share, so one test body serves them all.
  std::string (*cut)(std::string_view);
  std::string reply;
  std::string field;
};

void PrintTo(const CutRow& row, std::ostream* os) {
  *os << row.name;
}

class FieldCutTest : public ::testing::TestWithParam<CutRow> {};

TEST_P(FieldCutTest, TakesTheCharactersAsWritten) {
  EXPECT_EQ(GetParam().cut(GetParam().reply), GetParam().field);
}

// Bytes of a reply: the lead, then the rest as written.
std::string Line(std::uint8_t lead, std::string_view text, std::string_view tail = "") {
  // The lead is a byte value, not text, so it is put in as a single character.
  std::string line(1, static_cast<char>(lead));
  line.append(text).append(tail);
  return line;
}

// Whole replies as they come off the line: lead, text, check characters, CR.
const std::string kSerialReply = Line(kModuleLead, "S0112345678", "55\r");       // 15 bytes
// The card ID is preceded by the lead, "A00F" and one more character, so it begins at the seventh
// byte: 1 + 5 + 8 + 3 makes 17.
const std::string kCardReply = Line(kReaderReplyLead, "A00F0CAFE1234", "38\r");  // 17 bytes
// The text is three short of the 16 the version field takes, so the cut goes on into "13" and the
// CR.
const std::string kVersionReply =
    Line(kModuleLead, "V01V5.01.07-2023", "13\r");  // 13 characters of text

// A field is cut by position and length alone. A reply that ends early gives what is there, down
// to nothing; spaces and bytes above 0x7F are kept; a short version or customer text brings the
// check characters and CR along. Longer texts stop at 16 and 30: "KORVEL-V5-FW-2.10.7" gives
// "KORVEL-V5-FW-2.1".
INSTANTIATE_TEST_SUITE_P(
    Commands, FieldCutTest,
    ::testing::Values(
        CutRow{"SerialFromExactReply", SerialNumber, kSerialReply, "12345678"},
        CutRow{"SerialFromLongerReply", SerialNumber, Line(kModuleLead, "S01ABCDEFGHIJ", "56\r"),
               "ABCDEFGH"},
        CutRow{"SerialFromShortReply", SerialNumber, Line(kModuleLead, "S01123"), "123"},
        CutRow{"SerialWhenReplyEndsBeforeStart", SerialNumber, Line(kModuleLead, "S01"), ""},
        CutRow{"SerialFromFiveBytes", SerialNumber, Line(kModuleLead, "S01X"), "X"},
        CutRow{"SerialFromEmptyReply", SerialNumber, "", ""},
        CutRow{"SerialKeepsSpaces", SerialNumber, Line(kModuleLead, "S01 1 2  3 ", "4D\r"),
               " 1 2  3 "},
        CutRow{"SerialKeepsHighBytes", SerialNumber, Line(kModuleLead, "S01\xFF\x80xyz123", "69\r"),
               "\xFF\x80xyz123"},
        CutRow{"CardIdFromExactReply", CardId, kCardReply, "CAFE1234"},
        CutRow{"CardIdFromShortReply", CardId, Line(kReaderReplyLead, "A00F0CA"), "CA"},
        CutRow{"CardIdWhenReplyEndsBeforeStart", CardId, Line(kReaderReplyLead, "A00F0"), ""},
        CutRow{"VersionRunsIntoCheckCharacters", VersionText, kVersionReply,
               std::string("V5.01.07-2023") + "13\r"},
        CutRow{"VersionShorterThanItsField", VersionText, Line(kModuleLead, "V011.2", "75\r"),
               std::string("1.2") + "75\r"},
        CutRow{"VersionCutAtSixteen", VersionText,
               Line(kModuleLead, "V01KORVEL-V5-FW-2.10.7", "0A\r"), "KORVEL-V5-FW-2.1"},
        CutRow{"CustomerRunsIntoCheckCharacters", CustomerText,
               Line(kModuleLead, "G06ACME", "44\r"), std::string("ACME") + "44\r"},
        CutRow{"CustomerOfNoText", CustomerText, Line(kModuleLead, "G06", "4E\r"), "4E\r"},
        CutRow{"CustomerCutAtThirty", CustomerText,
               Line(kModuleLead, "G06North Harbour Parking Authority Ltd", "15\r"),
               "North Harbour Parking Authorit"}),
    [](const ::testing::TestParamInfo<CutRow>& info) { return std::string(info.param.name); });

TEST(FieldCut, SerialAndCardIdAreTheEightCharactersBeforeTheCheck) {
  // These come first as ASSERTs because the offsets below are worked out from the two lengths.
  ASSERT_EQ(kSerialReply.size(), 15u);
  ASSERT_EQ(kCardReply.size(), 17u);
  // The replies above are well-formed frames.
  EXPECT_EQ(Frame(kModuleLead, "S0112345678"), kSerialReply);
  EXPECT_EQ(Frame(kReaderReplyLead, "A00F0CAFE1234"), kCardReply);
  // Counted from the end: 15 less 3 for check and CR, less 8, is offset 4, just after the lead and
  // "S01".
  EXPECT_EQ(SerialNumber(kSerialReply), kSerialReply.substr(15 - 3 - 8, 8));
  // The same sum gives offset 6 here, after the lead and the five characters "A00F0".
  EXPECT_EQ(CardId(kCardReply), kCardReply.substr(17 - 3 - 8, 8));
}

TEST(FieldCut, VersionRunningIntoTheCheckIsSixteenWithTheCrLast) {
  const std::string version = VersionText(kVersionReply);
  // 13 characters of text, 2 check characters and the CR fill the field exactly.
  ASSERT_EQ(version.size(), 16u);
  EXPECT_EQ(version.back(), '\r');
}

TEST(FieldCut, StartBelowOneOrNegativeLengthGivesNothing) {
  // Positions count from 1, so 0 lies before the text and gives nothing; it isn't moved up to the
  // first character.
  EXPECT_EQ(CutField("abcdef", 0, 3), "");
  EXPECT_EQ(CutField("abcdef", -4, 3), "");
  EXPECT_EQ(CutField("abcdef", 2, -1), "");
  EXPECT_EQ(CutField("abcdef", 2, 0), "");
  EXPECT_EQ(CutField("abcdef", 1, 6), "abcdef");
  // A length that reaches past the end is cut down to what is left: position 6 is the last
  // character.
  EXPECT_EQ(CutField("abcdef", 6, 6), "f");
  // One past the end is empty too and must not throw.
  EXPECT_EQ(CutField("abcdef", 7, 1), "");
}

struct DisplayRow {
  const char* name;
  // Already the finished text: the functions are called while the table is built, and the test
  // only compares.
  std::string text;
  std::string expected;
};

void PrintTo(const DisplayRow& row, std::ostream* os) {
  *os << row.name;
}

class DisplayTextTest : public ::testing::TestWithParam<DisplayRow> {};

TEST_P(DisplayTextTest, IsLabelAndFieldAsShown) {
  EXPECT_EQ(GetParam().text, GetParam().expected);
}

// Blank forms are the label, " : " and fill characters, underscores for serial and version,
// asterisks for the customer. The GB2312 label must pass through byte for byte. An empty field
// keeps the space after the colon, and the card text has none before it.
INSTANTIATE_TEST_SUITE_P(
    Commands, DisplayTextTest,
    ::testing::Values(DisplayRow{"BlankSerial", BlankSerialText("S/N"), "S/N : ________"},
                      DisplayRow{"BlankVersion", BlankVersionText("VER"), "VER : ________________"},
                      DisplayRow{"BlankCustomer", BlankCustomerText("Customer"),
                                 "Customer : ******************************"},
                      DisplayRow{"BlankSerialInGb2312", BlankSerialText("\xD0\xF2\xBA\xC5"),
                                 "\xD0\xF2\xBA\xC5 : ________"},
                      DisplayRow{"SerialRead", FieldText("S/N", "12345678"), "S/N : 12345678"},
                      DisplayRow{"VersionRead", FieldText("VER", "V5.01"), "VER : V5.01"},
                      DisplayRow{"CustomerReadEmpty", FieldText("Customer", ""), "Customer : "},
                      DisplayRow{"CardId", CardIdText("CAFE1234"), "Card ID: CAFE1234"}),
    [](const ::testing::TestParamInfo<DisplayRow>& info) { return std::string(info.param.name); });

TEST(DisplayText, BlankFormsAreAsLongAsTheirFields) {
  // With an empty label, 3 characters are left for " : ", then the field's own length of 8, 16 or
  // 30. A blank thus takes as much room as a full field.
  EXPECT_EQ(BlankSerialText("").size(), 3u + 8u);
  EXPECT_EQ(BlankVersionText("").size(), 3u + 16u);
  EXPECT_EQ(BlankCustomerText("").size(), 3u + 30u);
}

TEST(DisplayText, LabelsAreTheCatalogueFieldNames) {
  const MessageCatalogue catalogue;
  // The display rows above use these same labels as plain text, so a change in the catalogue shows
  // up here.
  EXPECT_EQ(catalogue.Message(msg::kSerialLabel, 0), "S/N");
  EXPECT_EQ(catalogue.Message(msg::kVersionLabel, 0), "VER");
  EXPECT_EQ(catalogue.Message(msg::kCustomerLabel, 0), "Customer");
}

}  // namespace
}  // namespace korvel

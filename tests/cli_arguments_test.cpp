// korvel-cli's command line and its JSON, without running anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/arguments.h"
#include "core/json.h"

namespace korvel::cli {
namespace {

// Two tables of cases drive most of the checks: each argument list goes through ParseArguments and
// is held against either the expected Options or the start of the usage error, and each text goes
// through JsonString and is held against the complete literal. Plain tests after them cover
// JsonForTerminal, which takes finished JSON, and JsonObject, which builds it field by field. A
// case is one aggregate in a table, so a new one needs no change in a test body. Cases share no
// state and may run in any order.
struct ArgumentsCase {
  // Becomes the end of the gtest name through the lambda after the table, so it must be unique
  // there and made of letters, digits or underscores.
  const char* name;
  // The words after the program's name, which is not among them: {"scan", "--all"} stands for a
  // line with two arguments.
  std::vector<std::string> arguments;
  // Fields a case leaves out keep the defaults of Options, so a case also expects the options it
  // does not mention to be unset. In the cases with an error the {} only fills the place.
  Options expected;   // compared when `error` is empty
  // Must not be null, since the test builds a std::string from it.
  const char* error;  // the start of the usage error, "" for none
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArgumentsCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ArgumentsCase& c, std::ostream* os) {
  *os << c.name;
}

class ArgumentsTest : public testing::TestWithParam<ArgumentsCase> {};

// Runs once for each case of the table below. The error is checked in two steps, because a prefix
// alone cannot tell "no error" from "some error".
TEST_P(ArgumentsTest, ReadsAsExpected) {
  const ArgumentsCase& c = GetParam();
  const ParsedArguments parsed = ParseArguments(c.arguments);
  // Compares as many characters as the case gives: for "clear wipes" the first 11 of the message,
  // whatever follows. substr stops at the end of a shorter message, so a missing error fails the
  // comparison and does not throw.
  EXPECT_EQ(parsed.error.substr(0, std::string(c.error).size()), c.error);
  // An empty expected text is the start of every message, so the line above passes for a valid
  // line that was refused. This one catches that, and prints the message that came.
  EXPECT_EQ(parsed.error.empty(), std::string(c.error).empty()) << parsed.error;
  // Asks what the parser said, not what the case expects: a line that should have been refused but
  // was read is also compared with the case's {}.
  if (parsed.error.empty()) {
    // A mismatch is reported with the case's name but not with the field that differs.
    EXPECT_TRUE(parsed.options == c.expected);
  }
}

// Both spellings of a value are covered, "--port=16" and "--port 17", and these two also mark the
// upper limit: 16 is read, 17 refused. Help is the one thing that excuses mistakes: "--bogus clear
// --help" gives Command::Clear with help set and no error, though the option is unknown and --yes
// is missing. Serial numbers show the count in characters: eight Latin-1 letters are 16 bytes of
// UTF-8 and pass, nine are refused. "KV5\xC4" "0001" is split because a hex escape would swallow
// the digits after it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ArgumentsTest,
    testing::Values(
        ArgumentsCase{.name = "Ports",
                      .arguments = {"ports"},
                      .expected = {.command = Command::Ports},
                      .error = ""},
        ArgumentsCase{
            .name = "ScanWithEverythingAndCommonOptionsAnywhere",
            .arguments = {"--json", "scan", "--no-lock", "--port=16", "--lang", "big5", "--trace"},
            .expected = {.command = Command::Scan,
                         .json = true,
                         .trace = true,
                         .language = 2,
                         .noLock = true,
                         .port = 16},
            .error = ""},
        ArgumentsCase{
            .name = "ScanAllPorts",
            .arguments = {"scan", "--all", "--no-lock", "--json"},
            .expected = {.command = Command::Scan, .json = true, .noLock = true, .all = true},
            .error = ""},
        ArgumentsCase{
            .name = "AssignNamesADeviceAsAPort",
            .arguments = {"ports", "--assign", "COM5", "/dev/ttyUSB0"},
            .expected = {.command = Command::Ports, .assign = 5, .assignDevice = "/dev/ttyUSB0"},
            .error = ""},
        ArgumentsCase{.name = "UnassignTakesANumberToo",
                      .arguments = {"ports", "--unassign=7"},
                      .expected = {.command = Command::Ports, .unassign = 7},
                      .error = ""},
        ArgumentsCase{.name = "AssignWithoutADevice",
                      .arguments = {"ports", "--assign", "COM5"},
                      .expected = {},
                      .error = "--assign needs a device"},
        ArgumentsCase{.name = "AssignBeyondTheLastPort",
                      .arguments = {"ports", "--assign", "COM17", "/dev/ttyUSB0"},
                      .expected = {},
                      .error = "bad value 'COM17' for --assign"},
        ArgumentsCase{.name = "AimedOptionsOutsideTheirCommands",
                      .arguments = {"ports", "--serial", "AAAA0003"},
                      .expected = {},
                      .error = "--device, --setting and --serial belong to"},
        ArgumentsCase{.name = "SetBaudNamesItsIndex",
                      .arguments = {"set-baud", "38400,e,8,1"},
                      .expected = {.command = Command::SetBaud, .settingIndex = 7},
                      .error = ""},
        ArgumentsCase{.name = "ReadCardsLimits",
                      .arguments = {"read-cards", "--count", "3", "--seconds", "10"},
                      .expected = {.command = Command::ReadCards, .count = 3, .seconds = 10},
                      .error = ""},
        ArgumentsCase{.name = "HelpWinsOverMistakes",
                      .arguments = {"--bogus", "clear", "--help"},
                      .expected = {.command = Command::Clear, .help = true},
                      .error = ""},
        ArgumentsCase{.name = "ClearWithoutYesRefuses",
                      .arguments = {"clear"},
                      .expected = {},
                      .error = "clear wipes"},
        ArgumentsCase{.name = "NoCommand", .arguments = {}, .expected = {}, .error = "no command"},
        ArgumentsCase{.name = "UnknownCommand",
                      .arguments = {"erase"},
                      .expected = {},
                      .error = "unknown command 'erase'"},
        ArgumentsCase{.name = "UnknownSetting",
                      .arguments = {"set-baud", "38400,o,8,1"},
                      .expected = {},
                      .error = "unknown line setting"},
        ArgumentsCase{.name = "SetBaudWithoutSetting",
                      .arguments = {"set-baud"},
                      .expected = {},
                      .error = "set-baud needs"},
        ArgumentsCase{.name = "PortOutOfRange",
                      .arguments = {"scan", "--port", "17"},
                      .expected = {},
                      .error = "bad value '17' for --port"},
        ArgumentsCase{.name = "NumberWithTrailingText",
                      .arguments = {"read-cards", "--count", "3x"},
                      .expected = {},
                      .error = "bad value '3x'"},
        ArgumentsCase{.name = "UnknownLanguage",
                      .arguments = {"--lang", "fr", "info"},
                      .expected = {},
                      .error = "bad value 'fr' for --lang"},
        ArgumentsCase{.name = "ValueMissingAtTheEnd",
                      .arguments = {"scan", "--port"},
                      .expected = {},
                      .error = "--port needs a value"},
        ArgumentsCase{.name = "OptionOfAnotherCommand",
                      .arguments = {"info", "--count", "2"},
                      .expected = {},
                      .error = "--count and --seconds belong to read-cards"},
        ArgumentsCase{.name = "AllWithAPort",
                      .arguments = {"scan", "--all", "--port", "3"},
                      .expected = {},
                      .error = "--all tries every port and --port one of them"},
        ArgumentsCase{.name = "AllOfAnotherCommand",
                      .arguments = {"info", "--all"},
                      .expected = {},
                      .error = "--all belongs to scan"},
        ArgumentsCase{.name = "FlagWithAValue",
                      .arguments = {"scan", "--no-lock=yes"},
                      .expected = {},
                      .error = "--no-lock takes no value"},
        // A character is what the option allows or the line is refused: no other script's
        // digit is read as the one it looks like, as a code page's best fit would.
        ArgumentsCase{.name = "PortInFullWidthDigits",
                      .arguments = {"info", "--port", "３"},
                      .expected = {},
                      .error = "bad value '３' for --port"},
        ArgumentsCase{.name = "SettingInFullWidthDigits",
                      .arguments = {"info", "--setting", "９６００,n,8,1"},
                      .expected = {},
                      .error = "unknown line setting '９６００,n,8,1' for --setting"},
        ArgumentsCase{.name = "CountInArabicIndicDigits",
                      .arguments = {"read-cards", "--count", "٣"},
                      .expected = {},
                      .error = "bad value '٣' for --count"},
        ArgumentsCase{.name = "PortWithASign",
                      .arguments = {"scan", "--port=+3"},
                      .expected = {},
                      .error = "bad value '+3' for --port"},
        ArgumentsCase{.name = "SecondsWithANoBreakSpace",
                      .arguments = {"read-cards", "--seconds", "10\u00a0"},
                      .expected = {},
                      .error = "bad value '10\u00a0' for --seconds"},
        ArgumentsCase{.name = "AssignInFullWidthDigits",
                      .arguments = {"ports", "--assign", "COM５", "/dev/ttyUSB0"},
                      .expected = {},
                      .error = "bad value 'COM５' for --assign"},
        ArgumentsCase{.name = "SinceInFullWidthDigits",
                      .arguments = {"journal", "--since", "２０２６-12-17"},
                      .expected = {},
                      .error = "bad value '２０２６-12-17' for --since"},
        // A serial number is kept as typed and counted in characters, not bytes.
        ArgumentsCase{.name = "SerialAsTyped",
                      .arguments = {"info", "--serial", "Ä€漢字"},
                      .expected = {.command = Command::Info, .serial = "Ä€漢字"},
                      .error = ""},
        ArgumentsCase{.name = "SerialOfEightLatin1Letters",
                      .arguments = {"journal", "--serial=ÄÖÜäöüßé"},
                      .expected = {.command = Command::Journal, .serial = "ÄÖÜäöüßé"},
                      .error = ""},
        ArgumentsCase{.name = "SerialOfNineCharacters",
                      .arguments = {"info", "--serial", "ÄÖÜäöüßéè"},
                      .expected = {},
                      .error = "bad value 'ÄÖÜäöüßéè' for --serial"},
        ArgumentsCase{.name = "SerialNotUtf8",
                      .arguments = {"info", "--serial",
                                    "KV5\xC4"
                                    "0001"},
                      .expected = {},
                      .error = "bad value 'KV5\xC4"
                               "0001' for --serial"},
        ArgumentsCase{.name = "SerialWithAnEncodedSurrogate",
                      .arguments = {"info", "--serial", "KV5\xED\xA0\x80"},
                      .expected = {},
                      .error = "bad value"},
        ArgumentsCase{.name = "SerialWithAnOverlongSlash",
                      .arguments = {"info", "--serial", "KV5\xC0\xAF"},
                      .expected = {},
                      .error = "bad value"},
        // Here a device is a path, whatever it is called; Windows reads COMn as its port.
        ArgumentsCase{.name = "DeviceIsAPathHere",
                      .arguments = {"info", "--device", "COM3"},
                      .expected = {.command = Command::Info, .device = "COM3"},
                      .error = ""},
        ArgumentsCase{.name = "SecondCommand",
                      .arguments = {"info", "scan"},
                      .expected = {},
                      .error = "unexpected argument 'scan'"}),
    [](const testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

struct JsonCase {
  const char* name;
  // A std::string and not a C string, since a text may hold a NUL.
  std::string text;
  // The complete expected result with its surrounding quotes. A C string is enough here, as a NUL
  // is expected in its escaped form.
  const char* json;
};

void PrintTo(const JsonCase& c, std::ostream* os) {
  *os << c.name;
}

// A suite of its own because TestWithParam fixes one parameter type for all tests of a fixture.
class JsonStringTest : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringTest, Escapes) {
  // Compared to the last character, unlike the usage errors above. A raw NUL left in the result
  // would fail too, since the length of the std::string counts.
  EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringTest,
    testing::Values(
        JsonCase{.name = "Plain", .text = "KV500123", .json = "\"KV500123\""},
        JsonCase{.name = "QuoteAndBackslash", .text = "a\"b\\c", .json = "\"a\\\"b\\\\c\""},
        JsonCase{.name = "ControlCharacters",
                 .text = std::string("\n\r\t\x01\x1f\x7f\0", 7),
                 .json = "\"\\n\\r\\t\\u0001\\u001f\\u007f\\u0000\""},
        JsonCase{.name = "Utf8PassesAsItIs", .text = "序号 café", .json = "\"序号 café\""},
        JsonCase{.name = "Empty", .text = "", .json = "\"\""},
        // A module's 0x9B reaches JSON as U+009B, a terminal's CSI: escaped like C0.
        JsonCase{.name = "C1Characters",
                 .text = "\u0080[\u009b2J\u009f\u00a0",
                 .json = "\"\\u0080[\\u009b2J\\u009f\u00a0\""},
        // No UTF-8: a stray byte is read as Latin-1, so what is written stays UTF-8.
        JsonCase{.name = "StrayBytesAsLatin1",
                 .text = "\x9b"
                         "2J \xE9t\xC3 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
                 .json = "\"\\u009b2J \\u00e9t\\u00c3 \\u00c0\\u00af "
                         "\\u00ed\\u00a0\\u0080 \\u00f4\\u0090\\u0080\\u0080\""},
        JsonCase{
            .name = "FourByteCharacterPasses", .text = "\U0001F600", .json = "\"\U0001F600\""}),
    [](const testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

TEST(JsonForTerminal, EscapesC1AndStrayBytesOfAStoredLineAndKeepsTheRest) {
  EXPECT_EQ(JsonForTerminal("{\"customer\":\"A\u009b2J\xC0 \u00e9\u5e8f\",\"n\":1}"),
            "{\"customer\":\"A\\u009b2J\\u00c0 \u00e9\u5e8f\",\"n\":1}");
}

TEST(JsonObject, FieldsInOrderWithEveryKind) {
  JsonObject json;
  // Each call returns the object it was called on, so a chain and separate statements add to the
  // same JSON, in the order of the calls. Text escapes its value: the quote in 0A"1 comes out as
  // \".
  json.Text("card", "0A\"1").Number("port", 3).Bool("ok", true).Null("terminal");
  // An empty list is written as [] and its field is kept, so a reader can tell it from null or
  // from a missing field.
  json.Numbers("ports", {2, 7, 12}).Numbers("none", {});
  // The raw string shows the JSON as it is written, with the backslash before the inner quote and
  // no space between fields.
  EXPECT_EQ(json.Str(),
            R"({"card":"0A\"1","port":3,"ok":true,"terminal":null,"ports":[2,7,12],"none":[]})");
  // Without fields only the braces remain.
  EXPECT_EQ(JsonObject().Str(), "{}");
}

}  // namespace
}  // namespace korvel::cli

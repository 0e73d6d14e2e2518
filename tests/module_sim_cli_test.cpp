// Line-setting texts, the command line and the port-map names of korvel-module-sim.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/module_sim/cli_options.h"
#include "tools/module_sim/line_setting.h"

namespace korvel::sim {
namespace {

// Checks how the simulator reads its text input: line settings, pairs of settings that should hear
// each other, command lines and port names. The parsers answer with an optional that is empty when
// the text is refused, and ParseCli also fills an error text. Most checks are tables of rows run
// through one test body, so a new case is one more row. The remaining tests follow accepted
// options into the module's contents and faults, and compare the option list with the help text
// and the man page.
struct SettingRow {
  const char* name;
  const char* text;
  const char* parsed;  // nullptr: refused
};

void PrintTo(const SettingRow& row, std::ostream* os) {
  *os << row.name;
}

class LineSettingParseTest : public ::testing::TestWithParam<SettingRow> {};

// Parses the text and writes it back, so a row compares with the normal form: "115200,N,8,1" is
// accepted and returns with a small n.
TEST_P(LineSettingParseTest, ParsesOrRefuses) {
  const auto setting = ParseModuleSetting(GetParam().text);
  if (GetParam().parsed == nullptr) {
    EXPECT_FALSE(setting);
  } else {
    // Stops the test on a refusal, because the next line dereferences the result.
    ASSERT_TRUE(setting);
    EXPECT_EQ(LineSettingText(*setting), GetParam().parsed);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, LineSettingParseTest,
                         ::testing::Values(SettingRow{"Default", "19200,e,8,1", "19200,e,8,1"},
                                           SettingRow{"Uppercase", "115200,N,8,1", "115200,n,8,1"},
                                           SettingRow{"OddSevenTwo", "9600,o,7,2", "9600,o,7,2"},
                                           SettingRow{"OneAndAHalf", "4800,n,8,1.5",
                                                      "4800,n,8,1.5"},
                                           SettingRow{"OddBaud", "19201,e,8,1", nullptr},
                                           SettingRow{"MarkParity", "19200,m,8,1", nullptr},
                                           SettingRow{"SpaceParity", "19200,s,8,1", nullptr},
                                           SettingRow{"BeyondPtySpeeds", "921600,e,8,1", nullptr},
                                           SettingRow{"NineBits", "19200,e,9,1", nullptr},
                                           SettingRow{"ThreeFields", "19200,e,8", nullptr},
                                           SettingRow{"Empty", "", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MatchRow {
  const char* name;
  const char* module;
  const char* tool;
  // Whether a module on the first setting understands a tool on the second.
  bool heard;
};

void PrintTo(const MatchRow& row, std::ostream* os) {
  *os << row.name;
}

class LineSettingMatchTest : public ::testing::TestWithParam<MatchRow> {};

// Speed, parity and stop bits have to agree, with 1.5 stop bits counted as 2. Data bits are left
// out, so 8 and 7 still match.
TEST_P(LineSettingMatchTest, HearsOnlyWhatThePtyCanTellApart) {
  const auto module = ParseLineSetting(GetParam().module);
  const auto tool = ParseLineSetting(GetParam().tool);
  // Both texts must parse first; an empty optional here would mean a mistake in the row, not a
  // mismatch.
  ASSERT_TRUE(module && tool);
  EXPECT_EQ(Matches(*module, *tool), GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, LineSettingMatchTest,
    ::testing::Values(MatchRow{"Same", "19200,e,8,1", "19200,e,8,1", true},
                      MatchRow{"DataBitsLeftOut", "19200,e,8,1", "19200,e,7,1", true},
                      MatchRow{"OneAndAHalfIsTwo", "9600,n,8,1.5", "9600,n,8,2", true},
                      MatchRow{"OtherStopBits", "9600,n,8,1", "9600,n,8,2", false},
                      MatchRow{"OtherParity", "19200,e,8,1", "19200,o,8,1", false},
                      MatchRow{"OtherSpeed", "19200,e,8,1", "38400,e,8,1", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CliRow {
  const char* name;
  // One element for each word of the command line, without the program name. A value may be its
  // own word or follow an equals sign, and the rows use both forms.
  std::vector<std::string> args;
  bool accepted;
};

void PrintTo(const CliRow& row, std::ostream* os) {
  *os << row.name;
}

class CliParseTest : public ::testing::TestWithParam<CliRow> {};

// Result and error text exclude each other: accepted options leave the error empty, a refusal has
// to explain itself.
TEST_P(CliParseTest, AcceptsOrExplains) {
  std::string error;
  const auto options = ParseCli(GetParam().args, error);
  EXPECT_EQ(options.has_value(), GetParam().accepted) << error;
  EXPECT_EQ(error.empty(), GetParam().accepted);
}

// Several rows sit on either side of a limit. The seed 4294967295 is the largest 32-bit value and
// the next one is refused; a delay of 60000 ms passes and 60001 does not; a loss rate may be 1 but
// not 1.5 or -0.1. "--unregister" is accepted together with "--register" but refused alone.
INSTANTIATE_TEST_SUITE_P(
    Args, CliParseTest,
    ::testing::Values(CliRow{"None", {}, true},
                      CliRow{"Everything",
                             {"--setting", "9600,n,8,1", "--serial=SN000001", "--card", "CARD0001",
                              "--answer-from", "2", "--s01-length", "16", "--unanswered", "G06",
                              "--register", "com3", "--unregister"},
                             true},
                      CliRow{"LineFaults",
                             {"--echo", "--silent", "--s01-lead", "0A", "--lose-rate=0.25",
                              "--seed", "4294967295", "--delay", "60000"},
                             true},
                      CliRow{"LeadWithPrefix", {"--s01-lead", "0x02"}, true},
                      CliRow{"LeadCarriageReturn", {"--s01-lead", "0D"}, false},
                      CliRow{"LeadBeyondAByte", {"--s01-lead", "10F"}, false},
                      CliRow{"LeadNotHex", {"--s01-lead", "0G"}, false},
                      CliRow{"LoseRateWhole", {"--lose-rate", "1"}, true},
                      CliRow{"LoseRateAboveOne", {"--lose-rate", "1.5"}, false},
                      CliRow{"LoseRateNegative", {"--lose-rate", "-0.1"}, false},
                      CliRow{"LoseRatePercent", {"--lose-rate", "25%"}, false},
                      CliRow{"LoseRateNotANumber", {"--lose-rate", "nan"}, false},
                      CliRow{"SeedNegative", {"--seed", "-1"}, false},
                      CliRow{"SeedBeyond32Bits", {"--seed", "4294967296"}, false},
                      CliRow{"DelayBeyondAMinute", {"--delay", "60001"}, false},
                      CliRow{"EchoWithValue", {"--echo=yes"}, false},
                      CliRow{"Unknown", {"--frobnicate"}, false},
                      CliRow{"MissingValue", {"--serial"}, false},
                      CliRow{"ShortSerial", {"--serial", "SN1"}, false},
                      CliRow{"SerialBeyondLatin1", {"--serial", "SN00000€"}, false},
                      CliRow{"BadSetting", {"--setting", "fast"}, false},
                      CliRow{"ZeroAttempt", {"--answer-from", "0"}, false},
                      CliRow{"FlagWithValue", {"--silent=yes"}, false},
                      CliRow{"PortSeventeen", {"--register", "COM17"}, false},
                      CliRow{"UnregisterAlone", {"--unregister"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliOptionsTest, OptionsReachTheModuleAndItsFaults) {
  std::string error;
  const auto options = ParseCli({"--setting", "9600,n,8,1", "--card", "CARD0001", "--pieces",
                                 "--unanswered", "G06", "--register", "com12"},
                                error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->content.setting, "9600,n,8,1");
  EXPECT_EQ(options->content.card, "CARD0001");
  EXPECT_TRUE(options->faults.pieces);
  // An option that was not given must stay off, even next to other faults that are set.
  EXPECT_FALSE(options->faults.silent);
  EXPECT_EQ(options->faults.unanswered, std::vector<std::string>{"G06"});
  // The port name is stored in capitals, whatever the user typed.
  EXPECT_EQ(options->registerAs, "COM12");
}

TEST(CliOptionsTest, LineFaultsReachTheFaults) {
  std::string error;
  const auto options = ParseCli(
      {"--echo", "--s01-lead", "0x0a", "--lose-rate", "0.125", "--seed", "42", "--delay", "35"},
      error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->faults.echo);
  EXPECT_EQ(options->faults.s01Lead, std::uint8_t{0x0A});
  // 0.125 is a power of two and exact in binary, so comparing for equality is sound here; 0.1
  // would not be a good choice.
  EXPECT_EQ(options->faults.loseRate, 0.125);
  EXPECT_EQ(options->faults.seed, 42u);
  EXPECT_EQ(options->faults.delay, std::chrono::milliseconds(35));
  // Shows that a fresh Faults has these four switched off, so the values above can only come from
  // the options.
  const Faults none;
  EXPECT_FALSE(none.echo || none.s01Lead || none.loseRate != 0 || none.delay.count() != 0);
}

// Every option the parser takes is in --help and in the man page.
TEST(CliOptionsTest, EveryOptionIsDocumented) {
  // The path comes from a macro defined outside this code. The stream is checked next, so a wrong
  // path fails by itself and not as a list of undocumented options.
  std::ifstream page(KORVEL_MODULE_SIM_MAN);
  ASSERT_TRUE(page);
  // The extra brackets around the first iterator are needed: without them the line would declare a
  // function and not a string.
  const std::string man((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  for (const std::string_view name : OptionNames()) {
    // The line start, two spaces and the space behind the name make it match an option's own line.
    // Without them "--register" could be satisfied by a mention in some other option's
    // description.
    EXPECT_NE(CliUsage().find("\n  " + std::string(name) + ' '), std::string::npos) << name;
    std::string troff;  // every '-' written as "\-"
    for (const char c : name) {
      // "--seed" is looked up as "\-\-seed", since troff pages write a plain minus that way.
      troff += c == '-' ? "\\-" : std::string(1, c);
    }
    // Options without a value stand alone on a .B line; those with a value use .BI, followed by
    // the quoted name of the value. Either form counts, but another layout in the page would fail.
    const bool flag = man.find("\n.B " + troff + '\n') != std::string::npos;
    EXPECT_TRUE(flag || man.find("\n.BI " + troff + " \"") != std::string::npos) << name;
  }
}

// In UTF-8 the argument takes 11 bytes, because each umlaut needs two. The serial number has 8
// characters, so it must be converted to one byte each before it goes on the line.
TEST(CliOptionsTest, ALatin1SerialIsSentAsOneByteACharacter) {
  std::string error;
  const auto options = ParseCli({"--serial", "KV5ÄÖÜ01"}, error);
  ASSERT_TRUE(options) << error;
  // The literal is split after \xDC because a hexadecimal escape takes in every hex digit that
  // follows, and "01" would become part of it.
  EXPECT_EQ(options->content.serial,
            "KV5\xC4\xD6\xDC"
            "01");
}

// Small letters are accepted and returned as capitals, the range ends at 1 and 16, and a leading
// zero is refused so that each port has a single name.
TEST(PortValueNameTest, NamesOnlyTheSixteenPorts) {
  EXPECT_EQ(PortValueName("COM1"), "COM1");
  EXPECT_EQ(PortValueName("com16"), "COM16");
  EXPECT_FALSE(PortValueName("COM0"));
  EXPECT_FALSE(PortValueName("COM17"));
  EXPECT_FALSE(PortValueName("COM01"));
  EXPECT_FALSE(PortValueName("TTY1"));
}

}  // namespace
}  // namespace korvel::sim

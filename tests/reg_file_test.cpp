// The .reg document: parsing, writing, names and the text of string values.
#include "platform/detail/registry/reg_file.h"

#include <gtest/gtest.h>

#include "platform/detail/utf16.h"
#include "tests/registry_test_support.h"

namespace korvel {
namespace {

using testing::RegText;

constexpr std::string_view kKey = "HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools";

// The given lines are appended unchanged after the section header, so the caller supplies the line
// end of the last value, as the round-trip test does with "\n".
std::string KeyText(std::string_view lines) {
  return RegText("[" + std::string(kKey) + "]\n" + std::string(lines));
}

// ASCII text as UTF-16LE, the way regedit writes its files.
std::string Wide(std::string_view ascii) {
  // Each character becomes its own byte followed by a zero high byte, so "%T%" gives 25 00 54 00
  // 25 00. That holds for ASCII alone. No terminator is added, which is why the cases append two
  // zero bytes themselves.
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// One line of .reg text and the value it must parse to. The data in expected is the raw bytes
// including any terminator, and its name is also what the test looks the value up by.
struct ValueCase {
  std::string label;
  std::string line;  // one value line (or several, continued)
  RegValue expected;
};

// GoogleTest finds this overload by argument lookup and prints the label instead of dumping the
// raw bytes of the case.
void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.label;
}

class ValueForm : public ::testing::TestWithParam<ValueCase> {};

// Parses the line, compares the value, then writes the document, parses that text and writes it
// once more. The first output is not compared with the input, because a case may use a form the
// writer need not repeat, such as dword:1 or one very long hex line.
TEST_P(ValueForm, ParsesAndSurvivesARoundTrip) {
  const ValueCase& c = GetParam();
  const std::optional<RegDocument> parsed = ParseRegFile(KeyText(c.line + "\n"));
  // The checks that stop the test come before each dereference, since a failed parse, a missing
  // key and a missing value all come back as something empty.
  ASSERT_TRUE(parsed);
  const RegKey* key = parsed->FindKey(kKey);
  ASSERT_NE(key, nullptr);
  const RegValue* value = FindValue(*key, c.expected.name);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, c.expected);

  const std::string written = SerializeRegFile(*parsed);
  const std::optional<RegDocument> again = ParseRegFile(written);
  ASSERT_TRUE(again) << written;
  EXPECT_EQ(*again, *parsed) << written;
  // The writer's own output must be stable: parsing it and writing it again has to give the same
  // text, byte for byte.
  EXPECT_EQ(SerializeRegFile(*again), written);
}

// Byte i holds i modulo 256, so the last one, index 299, is 0x2b. The run covers all 256 byte
// values, zero, quotes and line ends among them.
const std::string kBytes300 = [] {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    bytes += static_cast<char>(i);
  }
  return bytes;
}();

// "00,01,…" as a hand-written file would hold the bytes, all on one line.
std::string HexList(std::string_view bytes) {
  std::string list;
  for (char c : bytes) {
    // Plain char may be signed, and a byte such as 0xff would then shift to a negative index. As
    // unsigned, 0xab gives index 10 for 'a' and index 11 for 'b'.
    const auto byte = static_cast<unsigned char>(c);
    // The comma goes before a byte and not after it, so the list has no trailing comma and empty
    // input gives an empty list.
    list += list.empty() ? "" : ",";
    list += "0123456789abcdef"[byte >> 4];
    list += "0123456789abcdef"[byte & 0x0F];
  }
  return list;
}

// String data that holds zero bytes is built with an explicit length, because a bare literal would
// end at the first zero: "19200,e,8,1" is 11 characters, and 12 keeps its terminator. The trailing
// true marks text that came from hex and is held as UTF-16LE; quoted text is held as 8-bit bytes.
// The labels become part of the test names, so they must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ValueForm,
    ::testing::Values(
        ValueCase{
            "Text", R"("Name"="19200,e,8,1")", {"Name", REG_SZ, std::string("19200,e,8,1\0", 12)}},
        ValueCase{"TextEscapes",
                  R"("Name"="C:\\dir \"q\"")",
                  {"Name", REG_SZ, std::string("C:\\dir \"q\"\0", 11)}},
        ValueCase{"TextEmpty", R"("Name"="")", {"Name", REG_SZ, std::string("\0", 1)}},
        ValueCase{"TextUtf8",
                  "\"Name\"=\"\xE4\xB8\xAD\xE6\x96\x87\"",
                  {"Name", REG_SZ, std::string("\xE4\xB8\xAD\xE6\x96\x87\0", 7)}},
        ValueCase{"QuoteInName", R"("a\"b\\c"="x")", {"a\"b\\c", REG_SZ, std::string("x\0", 2)}},
        ValueCase{"DefaultValue", R"(@="d")", {"", REG_SZ, std::string("d\0", 2)}},
        ValueCase{
            "Dword", R"("Name"=dword:0000000a)", {"Name", REG_DWORD, std::string("\x0a\0\0\0", 4)}},
        ValueCase{
            "DwordAllOnes", R"("Name"=DWORD:FFFFFFFF)", {"Name", REG_DWORD, "\xff\xff\xff\xff"}},
        ValueCase{"DwordShortForm",
                  R"("Name"=dword:1)",
                  {"Name", REG_DWORD, std::string("\x01\0\0\0", 4)}},
        ValueCase{"ExpandText",
                  R"("Name"=hex(2):25,00,54,00,25,00,00,00)",
                  {"Name", REG_EXPAND_SZ, Wide("%T%") + std::string("\0\0", 2), true}},
        ValueCase{
            "Binary", R"("Name"=hex:00,ff,10)", {"Name", REG_BINARY, std::string("\0\xff\x10", 3)}},
        ValueCase{"BinaryEmpty", R"("Name"=hex:)", {"Name", REG_BINARY, ""}},
        ValueCase{
            "BinaryLong", "\"Name\"=hex:" + HexList(kBytes300), {"Name", REG_BINARY, kBytes300}},
        ValueCase{
            "MultiText",
            R"("Name"=hex(7):61,00,00,00,62,00,00,00,00,00)",
            {"Name", REG_MULTI_SZ,
             Wide("a") + std::string("\0\0", 2) + Wide("b") + std::string("\0\0\0\0", 4), true}},
        ValueCase{"Qword",
                  R"("Name"=hex(b):01,02,03,04,05,06,07,08)",
                  {"Name", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"}},
        ValueCase{"NoneType", R"("Name"=hex(0):)", {"Name", REG_NONE, ""}},
        ValueCase{"UnknownType", R"("Name"=hex(1234abcd):de,ad)", {"Name", 0x1234abcd, "\xde\xad"}},
        ValueCase{"TextAsHex",
                  R"("Name"=hex(1):41,00,00,00)",
                  {"Name", REG_SZ, Wide("A") + std::string("\0\0", 2), true}},
        ValueCase{"DwordOfOddSize", R"("Name"=hex(4):01,02)", {"Name", REG_DWORD, "\x01\x02"}},
        ValueCase{"Continued",
                  "\"Name\"=hex:01,02,\\\n  03,\\\n\t04",
                  {"Name", REG_BINARY, "\x01\x02\x03\x04"}}),
    [](const auto& info) { return info.param.label; });

// Keys and values are added out of order on purpose. "A B" must follow "a\Sub" although a space
// sorts before a backslash, so keys are ordered part by part and without regard to case. Among the
// values the default one comes first, then alpha before Zeta, which a plain byte comparison would
// turn round.
TEST(RegFileWrite, WritesRegeditFormInTreeOrder) {
  RegDocument document;
  SetValue(document.AddKey("HKEY_LOCAL_MACHINE\\A B"),
           {"x", REG_DWORD, std::string("\x02\0\0\0", 4)});
  SetValue(document.AddKey("HKEY_LOCAL_MACHINE\\a\\Sub"),
           {"Path", REG_SZ, std::string("C:\\\0", 4)});
  // This is the last AddKey call, so no key is added while the reference is in use.
  RegKey& a = document.AddKey("HKEY_LOCAL_MACHINE\\A");
  SetValue(a, {"Zeta", REG_EXPAND_SZ, std::string("%P%\0", 4)});  // 8-bit: widened on writing
  SetValue(a, {"", REG_SZ, std::string("default\0", 8)});
  SetValue(a, {"alpha", REG_BINARY, "\x01\xab"});
  // The four bytes of "%P%" and its terminator come out as eight, and the bytes 02 00 00 00 are
  // read low byte first to give dword:00000002. The subkey keeps the spelling "a" it was added
  // with.
  EXPECT_EQ(SerializeRegFile(document),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\A]\n"
            "@=\"default\"\n"
            "\"alpha\"=hex:01,ab\n"
            "\"Zeta\"=hex(2):25,00,50,00,25,00,00,00\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\a\\Sub]\n"
            "\"Path\"=\"C:\\\\\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\A B]\n"
            "\"x\"=dword:00000002\n"
            "\n");
}

TEST(RegFileWrite, WrapsLongHexDataWithinEightyColumns) {
  RegDocument document;
  SetValue(document.AddKey(kKey), {"Blob", REG_BINARY, kBytes300});
  const std::string text = SerializeRegFile(document);
  std::size_t start = 0;
  int lines = 0;
  // end is the index of a line feed, so end - start is the line length without it. The search
  // resumes just past each line feed and stops when none is left.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
    ++lines;
  }
  // Guards against passing on too few lines: 300 bytes take 899 characters of hex and commas,
  // which needs at least 12 lines of 80.
  EXPECT_GT(lines, 10);
}

TEST(RegFileWrite, TextThatCannotBeQuotedIsWrittenAsHex) {
  RegDocument document;
  RegKey& key = document.AddKey(kKey);
  SetValue(key, {"Lines", REG_SZ, std::string("a\nb\0", 4)});
  // Quoted text is read back with a terminator, so writing these three bytes in quotes would
  // change the data. Hex keeps them as they are, and StringValueText still gives the whole text
  // when no terminator is present.
  SetValue(key, {"Unterminated", REG_SZ, "abc"});
  const std::optional<RegDocument> again = ParseRegFile(SerializeRegFile(document));
  ASSERT_TRUE(again);
  const RegKey& read = *again->FindKey(kKey);
  EXPECT_EQ(StringValueText(*FindValue(read, "Lines")), "a\nb");
  EXPECT_EQ(StringValueText(*FindValue(read, "Unterminated")), "abc");
}

TEST(RegFileWrite, AValueNearTheSizeLimitRoundTrips) {
  RegDocument document;
  const std::string megabyte(1024 * 1024, '\x5a');
  SetValue(document.AddKey(kKey), {"Big", REG_BINARY, megabyte});
  const std::string text = SerializeRegFile(document);
  // The size is checked before parsing, so text over the limit shows up here and not as an
  // unexplained parse failure. At three characters a byte, one megabyte of data already takes
  // about three megabytes of text.
  ASSERT_LE(text.size(), kMaxRegFileBytes);
  const std::optional<RegDocument> again = ParseRegFile(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(FindValue(*again->FindKey(kKey), "Big")->data, megabyte);
}

}  // namespace
}  // namespace korvel

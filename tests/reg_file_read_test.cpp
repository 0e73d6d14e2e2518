// Reading .reg files of every shape regedit and hand editing produce, refusing
// the ones that cannot be read, and names that ignore ASCII case.
#include <gtest/gtest.h>

#include "platform/detail/registry/reg_file.h"
#include "platform/detail/utf16.h"
#include "tests/registry_test_support.h"

namespace korvel {
namespace {

using testing::RegText;

// Bytes laid out as .reg files go through ParseRegFile, and the value stored under a key and name
// is compared as UTF-8 text. TextOf joins the lookups and turns a miss into "<absent>". Accepted
// shapes and refused files are tables of labelled cases, so a new shape is a new row. The later
// tests leave the parser out: they build documents and values in memory to check name matching,
// deletion and the decoding of stored strings, and the last one checks the UTF-8 and UTF-16
// conversions by themselves.
constexpr std::string_view kKey = "HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools";

// ASCII text as UTF-16LE.
std::string Wide(std::string_view ascii) {
  std::string out;
  // Each byte gets a zero high byte, so "A" becomes 41 00. That is right for ASCII only, which is
  // why other characters are given as raw units in the tests. No terminating zero is added;
  // callers append one where they need it.
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// A missing key and a missing value both give "<absent>", which keeps them apart from a value that
// is there but empty.
std::string TextOf(const RegDocument& document, std::string_view key, std::string_view name) {
  const RegKey* found = document.FindKey(key);
  const RegValue* value = found != nullptr ? FindValue(*found, name) : nullptr;
  return value != nullptr ? StringValueText(*value) : "<absent>";
}

TEST(RegFileRead, ReadsAUtf16FileAsRegeditWritesIt) {
  // "Name"="café 中" and a REG_EXPAND_SZ, CRLF line ends, behind the FF FE mark.
  const std::string bytes = "\xFF\xFE" + Wide("Windows Registry Editor Version 5.00\r\n\r\n[") +
                            Wide(kKey) + Wide("]\r\n\"Name\"=\"caf") +
                            std::string("\xE9\0 \0\x2D\x4E", 6) +
                            Wide("\"\r\n\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n\r\n");
  // The raw units E9 00, 20 00 and 2D 4E are é, a space and 中. Their length, 6, is passed because
  // the zero bytes would otherwise end the literal.
  const std::optional<RegDocument> document = ParseRegFile(bytes);
  ASSERT_TRUE(document);
  EXPECT_EQ(TextOf(*document, kKey, "Name"), "caf\xC3\xA9 \xE4\xB8\xAD");
  // The eight hex bytes are the units of %A% and a closing zero unit, which the text leaves off.
  EXPECT_EQ(TextOf(*document, kKey, "Expand"), "%A%");
}

TEST(RegFileRead, ReadsRegedit4WithEightBitStrings) {
  // Under the REGEDIT4 header hex(2) holds one byte per character: 25,54,25,00 is %T% and its
  // zero, where a 5.00 file needs eight bytes.
  const std::optional<RegDocument> document = ParseRegFile(
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools]\r\n"
      "\"Flag\"=\"ChineseGB\"\r\n\"Expand\"=hex(2):25,54,25,00\r\n\"N\"=dword:00000003\r\n");
  ASSERT_TRUE(document);
  EXPECT_EQ(TextOf(*document, kKey, "Flag"), "ChineseGB");
  const RegValue* expand = FindValue(*document->FindKey(kKey), "Expand");
  ASSERT_NE(expand, nullptr);
  // The flag records how the value's bytes are to be read; taken as UTF-16, these four would be
  // two quite different units.
  EXPECT_FALSE(expand->utf16);
  EXPECT_EQ(StringValueText(*expand), "%T%");
  // Written back as a 5.00 file, the 8-bit string becomes UTF-16LE and reads the same.
  const std::optional<RegDocument> again = ParseRegFile(SerializeRegFile(*document));
  ASSERT_TRUE(again);
  EXPECT_EQ(TextOf(*again, kKey, "Expand"), "%T%");
  EXPECT_EQ(TextOf(*again, kKey, "Flag"), "ChineseGB");
}

struct ShapeCase {
  // It becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  std::string label;
  std::string bytes;
  std::string key;       // where to look
  std::string name;      // which value
  std::string expected;  // its text, or "<absent>"
};

// googletest finds this through the argument's namespace, so it has to stay in the namespace of
// ShapeCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.label;
}

class FileShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FileShape, ReadsTheValue) {
  const ShapeCase& c = GetParam();
  const std::optional<RegDocument> document = ParseRegFile(c.bytes);
  // ASSERT, because the next line dereferences the document.
  ASSERT_TRUE(document);
  EXPECT_EQ(TextOf(*document, c.key, c.name), c.expected);
}

// Both headers end in a line feed, which the CrLf case cuts off to put its own line end there.
const std::string kTools = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools]\n";
const std::string kPorts = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n";

// A repeated section continues the first, and as names ignore case, "a"="2" replaces "A"="1" and
// "a"=- removes "A". Deleting VORDA takes Ports below it along, and the "B" line under the deleted
// key is skipped without making the file unreadable. A key added again after deletion starts
// empty, so the old "A" must not return. KORVEL_ToolsX merely begins with the deleted key's name,
// so deletion has to compare whole path components.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FileShape,
    ::testing::Values(
        ShapeCase{"CrLf",
                  "Windows Registry Editor Version 5.00\r\n\r\n" +
                      kTools.substr(0, kTools.size() - 1) + "\r\n\"A\"=\"x\"\r\n",
                  std::string(kKey), "A", "x"},
        ShapeCase{"Utf8Mark", "\xEF\xBB\xBF" + RegText(kTools + "\"A\"=\"x\"\n"), std::string(kKey),
                  "A", "x"},
        ShapeCase{"CommentsAndBlanks",
                  RegText("; settings\n\n" + kTools + "  ; the flag\n\t\"A\" = \"x\"\n\n;end"),
                  std::string(kKey), "A", "x"},
        ShapeCase{"NoFinalLineEnd", RegText(kTools + "\"A\"=\"x\""), std::string(kKey), "A", "x"},
        ShapeCase{"SectionRepeatedLastWins",
                  RegText(kTools + "\"A\"=\"1\"\n" + kPorts + "\"COM1\"=\"p\"\n" + kTools +
                          "\"a\"=\"2\"\n"),
                  std::string(kKey), "A", "2"},
        ShapeCase{"ValueDeleted", RegText(kTools + "\"A\"=\"x\"\n\"a\"=-\n"), std::string(kKey),
                  "A", "<absent>"},
        ShapeCase{
            "KeyDeletedWithSubkeys",
            RegText(kPorts +
                    "\"COM1\"=\"p\"\n[-HKEY_LOCAL_MACHINE\\Software\\VORDA]\n\"B\"=\"skipped\"\n"),
            std::string(kKey) + "\\Ports", "COM1", "<absent>"},
        ShapeCase{"KeyReaddedAfterDeletion",
                  RegText(kTools + "\"A\"=\"old\"\n[-" + std::string(kKey) + "]\n" + kTools +
                          "\"B\"=\"new\"\n"),
                  std::string(kKey), "A", "<absent>"},
        ShapeCase{"SiblingSurvivesDeletion",
                  RegText("[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_ToolsX]\n\"A\"=\"x\"\n[-" +
                          std::string(kKey) + "]\n"),
                  std::string(kKey) + "X", "A", "x"}),
    [](const auto& info) { return info.param.label; });

struct BadCase {
  std::string label;
  std::string bytes;
};

// The label alone, since the bytes may be binary or longer than the file limit.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.label;
}

class Unparseable : public ::testing::TestWithParam<BadCase> {};

TEST_P(Unparseable, IsRefusedAsAWhole) {
  // Many cases have a good header and key section before the damage, yet no partly read document
  // comes out.
  EXPECT_FALSE(ParseRegFile(GetParam().bytes));
}

// Cases with a zero byte pass their length, or the literal would end there. UnknownEscape reaches
// the parser as C:\Temp with one backslash, and \T is no escape. DwordTooLong has nine digits
// where eight fit. TruncatedInsideHex ends in a backslash that promises a further line.
// Utf16LoneSurrogate has its half pair inside a comment, so even text that sets no value must
// decode. LargerThanTheLimit adds nothing but semicolons, a mere comment, so its size is what gets
// it refused.
INSTANTIATE_TEST_SUITE_P(
    Damage, Unparseable,
    ::testing::Values(
        BadCase{"Empty", ""}, BadCase{"NoHeader", kTools + "\"A\"=\"x\"\n"},
        BadCase{"OtherHeader", "Windows Registry Editor Version 4.00\n" + kTools},
        BadCase{"BinaryJunk", std::string("\x7f"
                                          "ELF\x02\x01\x01\0\0\0",
                                          10)},
        BadCase{"ZeroByteInText", RegText(kTools + std::string("\"A\"=\"x\0y\"\n", 10))},
        BadCase{"UnclosedQuote", RegText(kTools + "\"A\"=\"x\n")},
        BadCase{"UnknownEscape", RegText(kTools + "\"A\"=\"C:\\Temp\"\n")},
        BadCase{"TrailingJunk", RegText(kTools + "\"A\"=\"x\" y\n")},
        BadCase{"DwordNotHex", RegText(kTools + "\"A\"=dword:xyz\n")},
        BadCase{"DwordTooLong", RegText(kTools + "\"A\"=dword:000000001\n")},
        BadCase{"HexByteTooLong", RegText(kTools + "\"A\"=hex:123\n")},
        BadCase{"HexByteNotHex", RegText(kTools + "\"A\"=hex:1g\n")},
        BadCase{"HexTypeUnclosed", RegText(kTools + "\"A\"=hex(2:00\n")},
        BadCase{"UnknownData", RegText(kTools + "\"A\"=qword:1\n")},
        BadCase{"NoEquals", RegText(kTools + "\"A\" \"x\"\n")},
        BadCase{"BareWord", RegText(kTools + "A=\"x\"\n")},
        BadCase{"ValueBeforeAnyKey", RegText("\"A\"=\"x\"\n" + kTools)},
        BadCase{"TruncatedInsideHex", RegText(kTools + "\"A\"=hex:01,02,\\\n")},
        BadCase{"TruncatedAfterEquals", RegText(kTools + "\"A\"=")},
        BadCase{"NothingAfterEquals", RegText(kTools + "\"A\"=  \n\"B\"=\"x\"\n")},
        BadCase{"EmptyKeyComponent", RegText("[HKEY_LOCAL_MACHINE\\\\Software]\n")},
        BadCase{"KeyWithoutRoot", RegText("[Software\\VORDA]\n")},
        BadCase{"KeyUnclosed", RegText("[HKEY_LOCAL_MACHINE\\Software\n")},
        BadCase{"Utf16OddLength",
                "\xFF\xFE" + Wide("Windows Registry Editor Version 5.00\n") + "x"},
        BadCase{"Utf16LoneSurrogate", "\xFF\xFE" + Wide("Windows Registry Editor Version 5.00\n;") +
                                          std::string("\x00\xD8", 2)},
        BadCase{"Utf16WithoutMark", Wide("Windows Registry Editor Version 5.00\n")},
        BadCase{"Utf16BigEndian", "\xFE\xFF" + std::string(1, '\0') + "W"},
        BadCase{"LargerThanTheLimit", RegText(kTools) + std::string(kMaxRegFileBytes, ';')}),
    [](const auto& info) { return info.param.label; });

TEST(RegNames, KeysAndValuesIgnoreAsciiCaseButKeepTheirSpelling) {
  RegDocument document;
  RegKey& key = document.AddKey("HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools");
  // The length 8 counts the seven letters and the zero stored with them.
  SetValue(key, {"LanguageFlag", REG_SZ, std::string("English\0", 8)});
  // The addresses are compared: adding a key under another spelling must give back the same
  // object, not a second key.
  EXPECT_EQ(&document.AddKey("hkey_local_machine\\SOFTWARE\\vorda\\korvel_tools"), &key);
  // The data is replaced, while the name keeps the spelling it was first set with.
  SetValue(key, {"LANGUAGEFLAG", REG_SZ, std::string("ChineseGB\0", 10)});
  ASSERT_EQ(key.values.size(), 1u);
  const RegValue* value = FindValue(
      *document.FindKey("HKEY_LOCAL_MACHINE\\software\\Vorda\\Korvel_Tools"), "languageflag");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->name, "LanguageFlag");
  EXPECT_EQ(StringValueText(*value), "ChineseGB");
  EXPECT_EQ(key.path, "HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools");
}

TEST(RegNames, AKeyExistsThroughAKeyBelowItButNotThroughASibling) {
  RegDocument document;
  // Only the lowest key is added; VORDA and KORVEL_Tools exist merely as parts of its path.
  document.AddKey("HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports");
  document.AddKey("HKEY_LOCAL_MACHINE\\Software\\VORDAX");
  EXPECT_TRUE(document.KeyExists("HKEY_LOCAL_MACHINE\\software\\vorda"));
  EXPECT_TRUE(document.KeyExists("HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools"));
  // KORVEL and VORD are beginnings of a component, not whole ones, so a plain prefix comparison
  // would wrongly find them.
  EXPECT_FALSE(document.KeyExists("HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL"));
  EXPECT_FALSE(document.KeyExists("HKEY_LOCAL_MACHINE\\Software\\VORD"));
  // KeyExists accepts a key implied by one below it, but FindKey returns only keys that were added
  // themselves.
  EXPECT_EQ(document.FindKey("HKEY_LOCAL_MACHINE\\Software\\VORDA"), nullptr);
  // VORDA has no entry of its own, yet deleting it must remove what lies below and spare VORDAX.
  document.DeleteTree("HKEY_LOCAL_MACHINE\\Software\\VORDA");
  EXPECT_FALSE(document.KeyExists("HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools"));
  EXPECT_TRUE(document.KeyExists("HKEY_LOCAL_MACHINE\\Software\\VORDAX"));
}

struct TextCase {
  std::string label;
  RegValue value;
  std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.label;
}

class StringText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StringText, EndsAtTheFirstZero) {
  EXPECT_EQ(StringValueText(GetParam().value), GetParam().expected);
}

// Narrow text ends at the first zero byte, wide text only at a zero unit. WideZeroByteInsideAUnit
// shows why: 00 4E is the one character U+4E00, and stopping at its zero byte would lose it.
// Without any zero the text runs to the end of the data. The last field, `true`, marks the bytes
// as UTF-16LE.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringText,
    ::testing::Values(TextCase{"Terminated", {"n", REG_SZ, std::string("abc\0", 4)}, "abc"},
                      TextCase{"SizeZero", {"n", REG_SZ, ""}, ""},
                      TextCase{"EmbeddedZero", {"n", REG_SZ, std::string("ab\0cd\0", 6)}, "ab"},
                      TextCase{"Unterminated", {"n", REG_SZ, "abc"}, "abc"},
                      TextCase{"WideTerminated",
                               {"n", REG_EXPAND_SZ, Wide("%X%") + std::string("\0\0", 2), true},
                               "%X%"},
                      TextCase{"WideEmbeddedZero",
                               {"n", REG_SZ, Wide("ab") + std::string("\0\0", 2) + Wide("c"), true},
                               "ab"},
                      TextCase{"WideZeroByteInsideAUnit",
                               {"n", REG_SZ, std::string("\x00\x4E\0\0", 4), true},
                               "\xE4\xB8\x80"},
                      TextCase{"WideSizeZero", {"n", REG_SZ, "", true}, ""}),
    [](const auto& info) { return info.param.label; });

TEST(Utf16, ConvertsBothWaysIncludingSurrogatePairs) {
  // The four characters take one, two, three and four UTF-8 bytes, so each sequence length is
  // covered.
  const std::string text = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // A é 中 😀
  const std::string wide = Utf8ToUtf16le(text);
  // Five units, ten bytes: the last character, U+1F600, lies beyond one unit and becomes the pair
  // D83D DE00, low byte first.
  EXPECT_EQ(wide, std::string("A\0\xE9\0\x2D\x4E\x3D\xD8\x00\xDE", 10));
  EXPECT_EQ(Utf16leToUtf8(wide), text);
  // Bytes that are not UTF-8 come through as the Latin-1 characters of their values.
  EXPECT_EQ(Utf8ToUtf16le("\xB0\xA1"), std::string("\xB0\0\xA1\0", 4));
  // The lenient form puts U+FFFD (EF BF BD) in place of the half pair D800 and goes on with the
  // "A", where ParseRegFile refuses such a file. The literals are split because "A" is a hex digit
  // and would be drawn into the escape before it.
  EXPECT_EQ(Utf16leToUtf8Lenient(std::string("\x00\xD8"
                                             "A\0",
                                             4)),
            "\xEF\xBF\xBD"
            "A");
}

}  // namespace
}  // namespace korvel

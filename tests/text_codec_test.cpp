// Catalogue bytes become the characters they stand for, and nothing breaks on bytes
// that are not valid in their encoding.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "ui/qt/text_codec.h"

namespace korvel {
namespace {

struct CodecCase {
  const char* name;
  // Raw bytes in the encoding that languageIndex selects, while expectedUtf8 is always UTF-8.
  std::string bytes;
  std::int32_t languageIndex;
  const char* expectedUtf8;
};

// GoogleTest finds this by its name and argument types and prints the case's name instead of a
// dump of the struct.
void PrintTo(const CodecCase& c, std::ostream* os) {
  *os << c.name;
}

class ToDisplayCases : public testing::TestWithParam<CodecCase> {};

TEST_P(ToDisplayCases, DecodesAsExpected) {
  const CodecCase c = GetParam();
  EXPECT_EQ(ToDisplay(c.bytes, c.languageIndex), QString::fromUtf8(c.expectedUtf8));
}

// The edge cases fix how far a bad byte reaches. In B0 41 5A the 41 cannot follow B0, so only B0
// becomes U+FFFD and "AZ" survives. In the Big5 text B3 71 B0 54 the second bytes equal ASCII "q"
// and "T" but must be taken with their lead bytes. The expected "AZ" is a literal of its own
// because a hex escape would swallow the A.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToDisplayCases,
    testing::Values(CodecCase{"English", "Module Not Find", 0, "Module Not Find"},
                    CodecCase{"EnglishHighByteIsLatin1", "caf\xE9", 0, "café"},
                    CodecCase{"Gb2312Exit", "\xBD\xE1\xCA\xF8", 1, "结束"},
                    CodecCase{"Big5Exit", "\xB5\xB2\xA7\xF4", 2, "結束"},
                    CodecCase{"Gb2312WithAscii", "KORVEL V5 \xB9\xA4\xBE\xDF\xB3\xCC\xCA\xBD 0102",
                              1, "KORVEL V5 工具程式 0102"},
                    CodecCase{"Big5WithAscii", "KORVEL V5 \xA4\x75\xA8\xE3\xB5\x7B\xA6\xA1 0102", 2,
                              "KORVEL V5 工具程式 0102"},
                    CodecCase{"Big5TrailInAsciiRange", "\xB3\x71\xB0\x54", 2, "通訊"},
                    CodecCase{"Gb2312InvalidPairKeepsTheAscii", "\xB0\x41Z", 1,
                              "\xEF\xBF\xBD"
                              "AZ"},
                    CodecCase{"Gb2312CutOffAtTheEnd", "OK\xBD", 1, "OK\xEF\xBF\xBD"},
                    CodecCase{"Big5Invalid", "\xFF\xFF", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    CodecCase{"UnknownLanguageIsLatin1", "\xBD\xE1", 7, "½á"},
                    CodecCase{"Empty", "", 1, ""}),
    [](const testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

// 500 rounds of two 2-byte characters are 2000 bytes and must give 1000 QString units, one for
// each character. A text cut short or a pair split midway would change the counts.
TEST(ToDisplay, LongTextsConvertWhole) {
  std::string bytes;
  for (int i = 0; i < 500; ++i)
    bytes += "\xBD\xE1\xCA\xF8";
  const QString text = ToDisplay(bytes, 1);
  EXPECT_EQ(text.size(), 1000);
  EXPECT_EQ(text.count(QString::fromUtf8("结")), 500);
}

}  // namespace
}  // namespace korvel

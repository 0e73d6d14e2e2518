// The catalogue's bytes, checked against this test's own copy of the texts and
// decoded with an iconv conversion of its own (the catalogue only encodes).
#include "core/catalogue.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <vector>

#include "core/catalogue_texts.h"

namespace korvel {
namespace {

// Checks a table of messages with one row for each text and three columns: English, simplified
// Chinese in GB2312 and traditional Chinese in BIG5. The Chinese cells are decoded back, to UTF-8
// for comparing whole texts and to code points for judging single characters, while the English
// ones are compared as they are. Some tests walk the whole table for rules that hold in every row,
// others pin single cells, the lookup's limits and the order in storage. The parameterized test at
// the end compares chosen rows in the three languages.
constexpr int kColumns = MessageCatalogue::kLanguages;

// `bytes` in `encoding` as UTF-32 code points; nullopt unless every byte decodes.
std::optional<std::u32string> DecodeToCodePoints(const std::string& bytes, const char* encoding) {
  // iconv_open takes the target encoding first. Naming the byte order, LE, fixes the layout that
  // the loop below puts together and keeps a byte order mark out of the output.
  iconv_t cd = iconv_open("UTF-32LE", encoding);
  // A failed iconv_open gives (iconv_t)-1, not a null pointer.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return std::nullopt;
  }
  // A byte of input yields at most one code point of four bytes, so the output cannot run out of
  // room. The four bytes of "结束" in GB2312 get 24 bytes and use 8.
  std::vector<char> out(bytes.size() * 4 + 8);
  // iconv wants a pointer to non-const input but does not write through it.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* dest = out.data();
  std::size_t destLeft = out.size();
  // iconv moves both pointers on and counts both remainders down. It returns -1 when it meets a
  // sequence that is invalid or cut short.
  const bool ok = iconv(cd, &in, &inLeft, &dest, &destLeft) != static_cast<std::size_t>(-1);
  // Closed before the result is looked at, so the failing return releases the descriptor too.
  iconv_close(cd);
  if (!ok || inLeft != 0) {
    return std::nullopt;
  }
  std::u32string points;
  // dest now points just past the last byte written, and the unused rest of the buffer is not
  // read.
  for (const char* p = out.data(); p < dest; p += 4) {
    // Read as unsigned, since a byte from 0x80 up could be negative as a plain char and spoil the
    // bits above it.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // The lowest byte comes first: D3 7E 00 00 becomes 0x7ED3, which is 结.
    points.push_back(static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24));
  }
  return points;
}

// `bytes` in `encoding` as UTF-8; nullopt unless every byte decodes.
std::optional<std::string> DecodeToUtf8(const std::string& bytes, const char* encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return std::nullopt;
  }
  // A two-byte Chinese character becomes three bytes of UTF-8 and an ASCII one stays a single
  // byte, so twice the input is enough.
  std::string out(bytes.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* dest = out.data();
  std::size_t destLeft = out.size();
  const bool ok = iconv(cd, &in, &inLeft, &dest, &destLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok || inLeft != 0) {
    return std::nullopt;
  }
  // Cuts off the unused tail. For "结束" the buffer has 16 bytes, 10 are left over, and 6 remain as
  // the text.
  out.resize(out.size() - destLeft);
  return out;
}

// Answers BIG5 for whatever is not column 1, so it must not be asked about the English column 0.
const char* ColumnEncoding(int column) {
  return column == 1 ? "GB2312" : "BIG5";
}

// The English texts of all 63 rows, as the tool's users know them.
const char* const kEnglish[MessageCatalogue::kRows] = {
    "KORVEL V5 Tools 0102",
    "Start Scan Module!",
    "Cancel Process Module",
    "ID",
    "BaudRate",
    "Set Module Baud Rate (Reset)",
    "Process Module",
    "Factory Setting",
    "Access PIN",
    "Default",
    "S/N Set",
    "Exit",
    "Open COM",
    "Error",
    "Scan Module",
    "S/N",
    "No",
    "VER",
    "Scan COM",
    "Get Module Info Ok. (COM",
    "Get Module Info Error. (COM",
    "Module Not Find",
    "Set Module ID",
    "Set Module ID Ok",
    "Set Module ID Error",
    "Set Module No",
    "Set Module No Ok",
    "Set Module No Error",
    "Read Card",
    "Cancel Read Card",
    "Read Card Ok",
    "Read Card Error",
    "Set Module BaudRate",
    "Set Module BaudRate Ok",
    "Set Module BaudRate Error",
    "Customer",
    "Clear Customer Register",
    "Clear Customer Register Ok",
    "Clear Customer Register Error",
    "Set Factory Default",
    "Set Factory Default Ok",
    "Set Factory Default Error",
    "Set HXT41B Default",
    "Set HXT41B Default Ok",
    "Set HXT41B Default Error",
    "Set RM7400 Default",
    "Set RM7400 Default Ok",
    "Set RM7400 Default Error",
    "Set GLADEN Default",
    "Set GLADEN Default Ok",
    "Set GLADEN Default Error",
    "Set MEROVANT Default",
    "Set MEROVANT Default Ok",
    "Set MEROVANT Default Error",
    "Set CORDIX Default",
    "Set CORDIX Default Ok",
    "Set CORDIX Default Error",
    "Set Factory Test",
    "Set Factory Test Ok",
    "Set Factory Test Error",
    "Set LOTA Default",
    "Set LOTA Default Ok",
    "Set LOTA Default Error",
};

class CatalogueTest : public ::testing::Test {
 protected:
  MessageCatalogue catalogue;
};

TEST_F(CatalogueTest, ExitIsTheGivenBytesInBothChineseColumns) {
  EXPECT_EQ(catalogue.Message(11, 1), "\xBD\xE1\xCA\xF8");
  EXPECT_EQ(catalogue.Message(11, 2), "\xB5\xB2\xA7\xF4");
  // Row 11, column 1 is cell 34 of the flat table.
  EXPECT_EQ(catalogue.cells()[11 * 3 + 1], "\xBD\xE1\xCA\xF8");
}

TEST_F(CatalogueTest, CaptionHasTheSameCharactersButDifferentBytesInTheChineseColumns) {
  const std::string& simplified = catalogue.Message(0, 1);
  const std::string& traditional = catalogue.Message(0, 2);
  // The four Chinese characters are the same in both scripts, so only the bytes can tell whether a
  // column was written in the wrong encoding.
  EXPECT_NE(simplified, traditional);
  // An undecodable text gives nullopt, which equals no string, so the comparison fails without a
  // check of its own.
  EXPECT_EQ(DecodeToUtf8(simplified, "GB2312"), "KORVEL V5 工具程式 0102");
  EXPECT_EQ(DecodeToUtf8(traditional, "BIG5"), "KORVEL V5 工具程式 0102");
}

TEST_F(CatalogueTest, EveryCellIsNonEmptyWithoutAcceleratorOrLineBreak) {
  for (std::size_t cell = 0; cell < catalogue.cells().size(); ++cell) {
    const std::string& text = catalogue.cells()[cell];
    // The row is the cell number divided by 3 and the column is the remainder: cell 34 is row 11,
    // column 1.
    SCOPED_TRACE("cell " + std::to_string(cell));
    EXPECT_FALSE(text.empty());
    // A search by bytes cannot hit half of a Chinese character here, because the second byte is at
    // least 0xA1 in GB2312 and at least 0x40 in BIG5, above all three characters looked for.
    EXPECT_EQ(text.find_first_of("&\r\n"), std::string::npos);
  }
}

TEST_F(CatalogueTest, EnglishColumnHoldsTheEnglishTextsInAscii) {
  for (int row = 0; row < MessageCatalogue::kRows; ++row) {
    const std::string& text = catalogue.Message(row, 0);
    EXPECT_EQ(text, kEnglish[row]) << "row " << row;
    for (unsigned char c : text) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "row " << row;
    }
  }
}

// Chinese cells hold only printable ASCII and CJK ideographs: no full-width
// punctuation, nothing the encoding cannot show, and each decodes cleanly.
TEST_F(CatalogueTest, EveryChineseCellDecodesToAsciiAndIdeographsOnly) {
  for (int row = 0; row < MessageCatalogue::kRows; ++row) {
    for (int column = 1; column < kColumns; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      const auto points =
          DecodeToCodePoints(catalogue.Message(row, column), ColumnEncoding(column));
      // Has to stop the test, since the loop below dereferences the optional.
      ASSERT_TRUE(points.has_value());
      int ideographs = 0;
      for (char32_t point : *points) {
        const bool ascii = point >= 0x20 && point < 0x7F;
        // The block of CJK unified ideographs. A full-width exclamation mark, U+FF01, lies outside
        // it, so such marks must be the ASCII ones.
        const bool ideograph = point >= 0x4E00 && point <= 0x9FFF;
        EXPECT_TRUE(ascii || ideograph) << "code point " << static_cast<std::uint32_t>(point);
        ideographs += ideograph ? 1 : 0;
      }
      // English text would pass the check of single characters, being ASCII throughout, so one
      // ideograph at least is asked for.
      EXPECT_GT(ideographs, 0) << "an untranslated or fallen-back text";
    }
  }
}

// Proves that no cell fell back to English at start-up: every Chinese cell is
// its written text, converted.
TEST_F(CatalogueTest, EveryChineseCellIsItsWrittenText) {
  const auto& texts = CatalogueTexts();
  for (int row = 0; row < MessageCatalogue::kRows; ++row) {
    EXPECT_EQ(DecodeToUtf8(catalogue.Message(row, 1), "GB2312"), texts[row].simplified) << row;
    EXPECT_EQ(DecodeToUtf8(catalogue.Message(row, 2), "BIG5"), texts[row].traditional) << row;
  }
}

TEST_F(CatalogueTest, ProductProfileNamesStayAsciiInTheChineseTexts) {
  // Each number is the first of three rows in a block: the action, its Ok and its Error. HXT41B,
  // for instance, has rows 42 to 44.
  const std::vector<std::pair<int, std::string>> profiles = {{42, "HXT41B"}, {45, "RM7400"},
                                                             {48, "GLADEN"}, {51, "MEROVANT"},
                                                             {54, "CORDIX"}, {60, "LOTA"}};
  for (const auto& [first, name] : profiles) {
    for (int row = first; row < first + 3; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        EXPECT_NE(catalogue.Message(row, column).find(name), std::string::npos)
            << "row " << row << " column " << column;
      }
    }
  }
}

// Every "... Ok" message ends in 完成 and every "... Error" message in 错误/錯誤,
// as the shown rows do, so the unshown rows use the same words.
TEST_F(CatalogueTest, OutcomeWordsAreTheSameInEveryRow) {
  auto endsWith = [](const std::string& text, const std::string& tail) {
    // The sizes are compared first, because the subtraction is unsigned and would wrap round for a
    // text shorter than the tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (int row = 0; row < MessageCatalogue::kRows; ++row) {
    const std::string english = kEnglish[row];
    // A cell that does not decode becomes an empty text here, which ends in neither word and so
    // fails below.
    const auto simplified = DecodeToUtf8(catalogue.Message(row, 1), "GB2312").value_or("");
    const auto traditional = DecodeToUtf8(catalogue.Message(row, 2), "BIG5").value_or("");
    // The English text decides which rows are checked. The leading space asks for a separate last
    // word: row 30, "Read Card Ok", counts, while row 19, which goes on after its Ok, does not.
    if (endsWith(english, " Ok")) {
      EXPECT_TRUE(endsWith(simplified, "完成") && endsWith(traditional, "完成")) << row;
    }
    if (endsWith(english, " Error")) {
      EXPECT_TRUE(endsWith(simplified, "错误") && endsWith(traditional, "錯誤")) << row;
    }
  }
}

TEST_F(CatalogueTest, LookupOutsideTheTableIsHarmless) {
  // A language outside the table falls back to English, whereas a row outside it, such as 63 after
  // the last row 62, has no text to fall back on.
  EXPECT_EQ(catalogue.Message(11, 3), "Exit");
  EXPECT_EQ(catalogue.Message(11, -1), "Exit");
  EXPECT_EQ(catalogue.Message(63, 0), "");
  EXPECT_EQ(catalogue.Message(-1, 1), "");
}

TEST_F(CatalogueTest, CellsLieInRowOrderThreeToARow) {
  // Addresses are compared, not texts, so the lookup must return a reference into the table
  // itself. The index is row * 3 + column: 62 * 3 + 2 = 188 and 21 * 3 + 1 = 64.
  EXPECT_EQ(&catalogue.Message(0, 0), &catalogue.cells()[0]);
  EXPECT_EQ(&catalogue.Message(62, 2), &catalogue.cells()[188]);
  EXPECT_EQ(&catalogue.Message(21, 1), &catalogue.cells()[64]);
}

// The rows the tool shows, exactly as its users see them.
struct ShownRow {
  // Becomes the last part of the test's name, so it must be unique among the rows and made of
  // letters, digits and underscores.
  const char* name;
  int row;
  const char* english;
  // Both Chinese texts are held in UTF-8 and compared with the decoded cell, not with its raw
  // bytes.
  const char* simplified;
  const char* traditional;
};

// GoogleTest finds this by the type's namespace and prints the name instead of the struct's raw
// bytes when a row fails.
void PrintTo(const ShownRow& row, std::ostream* os) {
  *os << row.name;
}

class ShownRowTest : public ::testing::TestWithParam<ShownRow> {
 protected:
  MessageCatalogue catalogue;
};

TEST_P(ShownRowTest, MatchesInAllThreeLanguages) {
  const ShownRow& shown = GetParam();
  EXPECT_EQ(catalogue.Message(shown.row, 0), shown.english);
  EXPECT_EQ(DecodeToUtf8(catalogue.Message(shown.row, 1), "GB2312"), shown.simplified);
  EXPECT_EQ(DecodeToUtf8(catalogue.Message(shown.row, 2), "BIG5"), shown.traditional);
}

// Each row runs as a test of its own with a fresh catalogue, so one wrong row does not hide the
// others.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ShownRowTest,
    ::testing::Values(
        ShownRow{"Caption", 0, "KORVEL V5 Tools 0102", "KORVEL V5 工具程式 0102",
                 "KORVEL V5 工具程式 0102"},
        ShownRow{"StartScan", 1, "Start Scan Module!", "请先扫描模组!", "請先掃描模組!"},
        ShownRow{"BaudRateLabel", 4, "BaudRate", "通讯速度", "通訊速度"},
        ShownRow{"BaudRateButton", 5, "Set Module Baud Rate (Reset)", "设定通讯速度(重置)",
                 "設定通訊速度(重置)"},
        ShownRow{"Exit", 11, "Exit", "结束", "結束"},
        ShownRow{"ScanModule", 14, "Scan Module", "扫描模组", "掃描模組"},
        ShownRow{"SerialLabel", 15, "S/N", "序号", "序號"},
        ShownRow{"VersionLabel", 17, "VER", "版本", "版本"},
        ShownRow{"ScanCom", 18, "Scan COM", "扫描串口", "掃描串口"},
        ShownRow{"InfoOk", 19, "Get Module Info Ok. (COM", "读取模组资讯完成. (串口",
                 "讀取模組資訊完成. (串口"},
        ShownRow{"InfoError", 20, "Get Module Info Error. (COM", "读取模组资讯错误. (串口",
                 "讀取模組資訊錯誤. (串口"},
        ShownRow{"NotFound", 21, "Module Not Find", "模组没有连线", "模組沒有連線"},
        ShownRow{"ReadCard", 28, "Read Card", "读取卡片", "讀取卡片"},
        ShownRow{"CancelReadCard", 29, "Cancel Read Card", "取消读取卡片", "取消讀取卡片"},
        ShownRow{"ReadCardOk", 30, "Read Card Ok", "读取卡片完成", "讀取卡片完成"},
        ShownRow{"ReadCardError", 31, "Read Card Error", "读取卡片错误", "讀取卡片錯誤"},
        ShownRow{"SetBaudRate", 32, "Set Module BaudRate", "设定模组通讯速度", "設定模組通訊速度"},
        ShownRow{"SetBaudRateOk", 33, "Set Module BaudRate Ok", "设定模组通讯速度完成",
                 "設定模組通訊速度完成"},
        ShownRow{"SetBaudRateError", 34, "Set Module BaudRate Error", "设定模组通讯速度错误",
                 "設定模組通訊速度錯誤"},
        ShownRow{"CustomerLabel", 35, "Customer", "注册单位", "註冊單位"},
        ShownRow{"Clear", 36, "Clear Customer Register", "清除注册单位", "清除註冊單位"},
        ShownRow{"ClearOk", 37, "Clear Customer Register Ok", "清除注册单位完成",
                 "清除註冊單位完成"},
        ShownRow{"ClearError", 38, "Clear Customer Register Error", "清除注册单位错误",
                 "清除註冊單位錯誤"}),
    [](const ::testing::TestParamInfo<ShownRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel

// JSON read back: what the journal's lines hold, and nothing taken from a damaged line.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/json.h"
#include "core/json_read.h"

namespace korvel {
namespace {

// Blanks around the object are allowed, and names keeps the members in the order of the text.
// Numbers keep their spelling: -1.5e3 is compared as text, not as -1500.
TEST(JsonRead, TakesAnObjectApartInItsOrder) {
  const std::optional<JsonValue> json = ParseJson(
      R"( {"text":"a\"b\\c\/\n\t","port":5,"minus":-1.5e3,"none":null,"yes":true,"no":false,)"
      R"("list":[{"card":"0A"},[]],"empty":{}} )");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->names, (std::vector<std::string>{"text", "port", "minus", "none", "yes", "no",
                                                   "list", "empty"}));
  EXPECT_EQ(json->TextField("text"), "a\"b\\c/\n\t");
  EXPECT_EQ(json->Field("port")->text, "5");
  EXPECT_EQ(json->Field("minus")->text, "-1.5e3");
  EXPECT_EQ(json->Field("none")->kind, JsonValue::Kind::Null);
  EXPECT_TRUE(json->Field("yes")->flag);
  EXPECT_FALSE(json->Field("no")->flag);
  EXPECT_EQ(json->Field("list")->items.at(0).TextField("card"), "0A");
  // An absent member comes back as a null pointer, so a caller must test Field() before reading
  // through it.
  EXPECT_EQ(json->Field("missing"), nullptr);
  // The member is there but holds a number, so the string accessor gives nothing rather than "5".
  EXPECT_EQ(json->TextField("port"), std::nullopt);
}

TEST(JsonRead, EscapedCharactersComeBackAsUtf8) {
  // The pair d83d, de00 must join into one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  // The control character is accepted here because it is escaped; a raw one is refused in the
  // broken cases.
  const std::optional<JsonValue> json = ParseJson(R"("\u00e9\u5e8f\ud83d\ude00\u0001")");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->text, "\u00e9\u5e8f\U0001F600\x01");
}

TEST(JsonRead, ReadsBackWhatTheWriterWrote) {
  // Quote, backslash and control characters need escaping by the writer, while the UTF-8 bytes
  // must survive the round trip unchanged.
  const std::string text = "序号 caf\u00e9 \"q\" \\ \x01\x1f\x7f";
  const std::string written = JsonObject().Text("t", text).Number("n", -42).Str();
  const std::optional<JsonValue> json = ParseJson(written);
  ASSERT_TRUE(json);
  EXPECT_EQ(json->TextField("t"), text);
  EXPECT_EQ(json->Field("n")->text, "-42");
}

// The text is an owning string because one case is built at run time, as 64 opening brackets.
struct BrokenCase {
  const char* name;
  std::string text;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}

class JsonBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(JsonBroken, GivesNothing) {
  EXPECT_EQ(ParseJson(GetParam().text), std::nullopt);
  EXPECT_EQ(ParseJsonMembers(GetParam().text), std::nullopt);
  // As a member's value the broken text is reached by the value check. Alone, a text such as nul
  // would already fail for not being an object.
  EXPECT_EQ(ParseJsonMembers("{\"a\":" + GetParam().text + "}"), std::nullopt);
}

// A long line's fields are read without its values: each as written, checked all the same.
TEST(JsonMembers, GiveEachValueAsWrittenAndListsItemByItem) {
  const std::string line =
      R"( {"serial":"KV\u0035","cards":2,"card_reads":[{"card":"A"},{"card":"B"}] , "x":null} )";
  const std::optional<std::vector<JsonMember>> members = ParseJsonMembers(line);
  ASSERT_TRUE(members);
  std::vector<std::string> names;
  // These are views, so line and members must both outlive them.
  std::vector<std::string_view> values;
  for (const JsonMember& member : *members) {
    names.push_back(member.name);
    values.push_back(member.value);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"serial", "cards", "card_reads", "x"}));
  EXPECT_EQ(values, (std::vector<std::string_view>{R"("KV\u0035")", "2",
                                                   R"([{"card":"A"},{"card":"B"}])", "null"}));
  std::vector<std::string> cards;
  // The raw slice of the list goes straight back in, and each item is again a text that ParseJson
  // can read. An item without a card would show up as "?".
  EXPECT_TRUE(ForEachJsonItem(values[2], [&cards](std::string_view item) {
    cards.push_back(ParseJson(item)->TextField("card").value_or("?"));
  }));
  EXPECT_EQ(cards, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(ForEachJsonItem("[1,2,", [](std::string_view) {}));
  EXPECT_FALSE(ForEachJsonItem("{}", [](std::string_view) {}));
  EXPECT_EQ(ParseJsonMembers("[1]"), std::nullopt);
}

// The raw control character case uses an ordinary literal, so its \n is a real line feed; in a raw
// literal it would be a valid escape. The names become test names, so they must be unique and free
// of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonBroken,
    testing::Values(BrokenCase{.name = "Empty", .text = ""},
                    BrokenCase{.name = "CutOff", .text = R"({"time":"2026-12-17T08)"},
                    BrokenCase{.name = "TwoValues", .text = R"({} {})"},
                    BrokenCase{.name = "TrailingComma", .text = R"({"a":1,})"},
                    BrokenCase{.name = "BareWord", .text = "nul"},
                    BrokenCase{.name = "NumberWithoutDigits", .text = "-"},
                    BrokenCase{.name = "LoneLowSurrogate", .text = R"("\udc00")"},
                    BrokenCase{.name = "HighSurrogateAlone", .text = R"("\ud83dx")"},
                    BrokenCase{.name = "RawControlCharacter", .text = "\"a\nb\""},
                    BrokenCase{.name = "UnknownEscape", .text = R"("\q")"},
                    BrokenCase{.name = "DeeperThanAnyLine", .text = std::string(64, '[')}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel

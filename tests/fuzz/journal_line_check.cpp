#include <string>
#include <string_view>

#include "core/json.h"
#include "core/json_read.h"
#include "tests/fuzz/fuzz_checks.h"

namespace korvel::fuzz {

namespace {

// Two values alike: kinds, texts, names and items.
bool Same(const JsonValue& a, const JsonValue& b) {
  if (a.kind != b.kind || a.flag != b.flag || a.text != b.text || a.names != b.names ||
      a.items.size() != b.items.size())
    return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!Same(a.items[i], b.items[i]))
      return false;
  }
  return true;
}

// Whether `text` is UTF-8 (overlong forms and surrogates aside), with C1 characters or none.
bool Utf8(std::string_view text, bool c1) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > text.size())
      return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
        return false;
    }
    if (!c1 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)
      return false;
    at += length;
  }
  return true;
}

// A member read on its own agrees with the whole line read at once.
std::optional<std::string> CheckMembers(std::string_view line, const JsonValue& whole) {
  const auto members = ParseJsonMembers(line);
  if (!members)
    return "an object read whole gives no members";
  if (members->size() != whole.items.size())
    return "the members are not the object's fields";
  for (std::size_t i = 0; i < members->size(); ++i) {
    const JsonMember& member = (*members)[i];
    const std::optional<JsonValue> value = ParseJson(member.value);
    if (member.name != whole.names[i] || !value || !Same(*value, whole.items[i]))
      return "member " + member.name + " reads otherwise on its own";
    if (value->kind != JsonValue::Kind::List)
      continue;
    std::size_t item = 0;
    bool same = true;
    const bool listed = ForEachJsonItem(member.value, [&](std::string_view text) {
      const std::optional<JsonValue> read = ParseJson(text);
      same = same && item < value->items.size() && read && Same(*read, value->items[item]);
      ++item;
    });
    if (!listed || !same || item != value->items.size())
      return "the items of " + member.name + " read otherwise one by one";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckJournalLine(Input input) {
  const std::string_view line(reinterpret_cast<const char*>(input.data()), input.size());
  const std::optional<JsonValue> whole = ParseJson(line);
  const bool object = whole && whole->kind == JsonValue::Kind::Object;
  if (!object && ParseJsonMembers(line))
    return "members read from what is no object";
  if (object) {
    if (auto problem = CheckMembers(line, *whole))
      return problem;
  }
  // As korvel-cli prints it: nothing a terminal obeys, and the same value where the line was
  // UTF-8 to begin with.
  const std::string printed = JsonForTerminal(line);
  if (!Utf8(printed, false))
    return "a printed line holds a C1 character or a byte that is no UTF-8";
  const bool utf8 = Utf8(line, true);
  if (whole && utf8) {
    const std::optional<JsonValue> again = ParseJson(printed);
    if (!again || !Same(*again, *whole))
      return "the printed line reads otherwise";
  }
  // Its texts written again: safe for a terminal, and read back as they were.
  if (object && utf8) {
    for (const JsonValue& field : whole->items) {
      if (field.kind != JsonValue::Kind::Text || !Utf8(field.text, true))
        continue;
      const std::string written = JsonString(field.text);
      const std::optional<JsonValue> back = ParseJson(written);
      if (!Utf8(written, false) || !back || back->text != field.text)
        return "a text written again does not read back, or holds a C1 character";
    }
  }
  return std::nullopt;
}

}  // namespace korvel::fuzz

// A JSON text read back into values: the journal's lines, for the reports korvel-cli makes
// of them and for what an earlier scan read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct JsonValue {
  enum class Kind { Null, Bool, Number, Text, List, Object };
  Kind kind = Kind::Null;
  bool flag = false;
  // A text's UTF-8; a number's digits as they were written.
  std::string text;
  // A list's items; an object's values, beside their names in the same order.
  std::vector<JsonValue> items;
  std::vector<std::string> names;

  // The value of an object's field; null for one it does not have, or for no object.
  const JsonValue* Field(std::string_view name) const;
  // The field's text when it is a text, else nothing.
  std::optional<std::string> TextField(std::string_view name) const;
};

// The one value `text` holds (white space around it allowed); nothing for anything that is
// not exactly one well-formed JSON value, or nests deeper than any line of ours does.
std::optional<JsonValue> ParseJson(std::string_view text);

// An object's member as written: its name, and its value's text within the object's.
struct JsonMember {
  std::string name;
  std::string_view value;
};
// The members of the one object `text` holds, each value checked as ParseJson checks it but
// read into nothing, so a line of any size costs little beyond its own text; nothing when
// `text` is not exactly one well-formed object.
std::optional<std::vector<JsonMember>> ParseJsonMembers(std::string_view text);
// Each item of the list `list` holds, as written, in order; false (after the items before it)
// at the first thing that is not a well-formed list.
bool ForEachJsonItem(std::string_view list, const std::function<void(std::string_view)>& item);

}  // namespace korvel

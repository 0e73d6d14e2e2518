// One JSON object per line, built field by field: korvel-cli's results and the journal's
// lines. Text values must be UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// `text` as a JSON string, quotes included: quote, backslash and every control character
// escaped, the C1 ones (U+0080-U+009F) too, as \u0080-\u009f; a byte that is no part of a
// UTF-8 character is read as Latin-1 and escaped the same way (\u00XX). Other characters pass
// as they are, so the result is UTF-8 that no terminal takes for a control sequence.
std::string JsonString(std::string_view text);

// A JSON text already written (a journal line as stored) made as safe for a terminal: C1
// characters and stray bytes escaped as JsonString escapes them, everything else unchanged.
// For JSON only, whose bytes above ASCII all stand inside strings.
std::string JsonForTerminal(std::string_view json);

class JsonObject {
 public:
  // Distinct names, so that a string literal never lands in the bool overload.
  JsonObject& Text(std::string_view key, std::string_view value);
  JsonObject& Number(std::string_view key, std::int64_t value);
  JsonObject& Bool(std::string_view key, bool value);
  JsonObject& Null(std::string_view key);
  JsonObject& Numbers(std::string_view key, const std::vector<std::int64_t>& values);
  JsonObject& Texts(std::string_view key, const std::vector<std::string>& values);
  JsonObject& Object(std::string_view key, const JsonObject& value);
  JsonObject& Objects(std::string_view key, const std::vector<JsonObject>& values);
  // "{...}" without a newline.
  std::string Str() const { return "{" + fields_ + "}"; }

 private:
  JsonObject& Raw(std::string_view key, const std::string& value);
  std::string fields_;
};

}  // namespace korvel

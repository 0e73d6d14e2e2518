// One JSON object per line, built field by field: korvel-cli's results and the journal's
// lines. Text values must be UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// `text` as a JSON string, quotes included: quote, backslash and every control
// character escaped; other UTF-8 bytes pass as they are.
std::string JsonString(std::string_view text);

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

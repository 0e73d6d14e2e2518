#include "core/json.h"

namespace korvel {

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0x0F];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view value) {
  return Raw(key, JsonString(value));
}

JsonObject& JsonObject::Number(std::string_view key, std::int64_t value) {
  return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
  return Raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::Null(std::string_view key) {
  return Raw(key, "null");
}

JsonObject& JsonObject::Numbers(std::string_view key, const std::vector<std::int64_t>& values) {
  std::string list;
  for (const std::int64_t value : values)
    list += (list.empty() ? "" : ",") + std::to_string(value);
  return Raw(key, "[" + list + "]");
}

JsonObject& JsonObject::Texts(std::string_view key, const std::vector<std::string>& values) {
  std::string list;
  for (const std::string& value : values)
    list += (list.empty() ? "" : ",") + JsonString(value);
  return Raw(key, "[" + list + "]");
}

JsonObject& JsonObject::Object(std::string_view key, const JsonObject& value) {
  return Raw(key, value.Str());
}

JsonObject& JsonObject::Objects(std::string_view key, const std::vector<JsonObject>& values) {
  std::string list;
  for (const JsonObject& value : values)
    list += (list.empty() ? "" : ",") + value.Str();
  return Raw(key, "[" + list + "]");
}

JsonObject& JsonObject::Raw(std::string_view key, const std::string& value) {
  if (!fields_.empty())
    fields_ += ",";
  fields_ += JsonString(key) + ":" + value;
  return *this;
}

}  // namespace korvel

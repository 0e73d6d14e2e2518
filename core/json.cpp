#include "core/json.h"

namespace korvel {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned char byte) {
  out += "\\u00";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// The length of the well-formed UTF-8 character that starts `text` (its first byte not
// ASCII); 0 for a byte that starts none: a stray continuation byte, an overlong form, a
// surrogate, a code beyond U+10FFFF or a character cut short.
std::size_t CharacterLength(std::string_view text) {
  const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  }
  if (length == 0 || text.size() < length || at(1) < low || at(1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF)
      return 0;
  }
  return length;
}

// The non-ASCII character at the start of `text` onto `out`; gives the bytes it took. A C1
// control character (U+0080-U+009F: 0x9B is a terminal's one-byte CSI) becomes its \u
// escape, and so does a byte that is no part of a character, read as the Latin-1 character
// it is elsewhere in this program: what is written is always UTF-8 that no terminal obeys.
std::size_t AppendNonAscii(std::string& out, std::string_view text) {
  const std::size_t length = CharacterLength(text);
  if (length == 0) {
    AppendUnicodeEscape(out, static_cast<unsigned char>(text[0]));
    return 1;
  }
  const auto second = static_cast<unsigned char>(text[1]);
  if (length == 2 && static_cast<unsigned char>(text[0]) == 0xC2 && second < 0xA0)
    AppendUnicodeEscape(out, second);
  else
    out.append(text.substr(0, length));
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      at += AppendNonAscii(out, text.substr(at));
      continue;
    }
    ++at;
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
        if (byte < 0x20 || byte == 0x7F)
          AppendUnicodeEscape(out, byte);
        else
          out += c;
    }
  }
  return out + "\"";
}

std::string JsonForTerminal(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t at = 0; at < json.size();) {
    if (static_cast<unsigned char>(json[at]) < 0x80)
      out += json[at++];
    else
      at += AppendNonAscii(out, json.substr(at));
  }
  return out;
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

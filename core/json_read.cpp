#include "core/json_read.h"

#include <cstdint>

namespace korvel {
namespace {

// Deeper than a journal line's object, list and card object, with room to spare; bounds the
// recursion whatever a damaged file holds.
constexpr int kMostDepth = 16;

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Document() {
    JsonValue value;
    if (!Value(value, 0))
      return std::nullopt;
    SkipSpace();
    return at_ == text_.size() ? std::optional<JsonValue>(std::move(value)) : std::nullopt;
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word)
      return false;
    at_ += word.size();
    return true;
  }

  bool Value(JsonValue& value, int depth) {
    if (depth > kMostDepth)
      return false;
    SkipSpace();
    if (at_ >= text_.size())
      return false;
    switch (text_[at_]) {
      case '{':
        value.kind = JsonValue::Kind::Object;
        return Object(value, depth);
      case '[':
        value.kind = JsonValue::Kind::List;
        return List(value, depth);
      case '"':
        value.kind = JsonValue::Kind::Text;
        return Text(value.text);
      case 't':
        value.kind = JsonValue::Kind::Bool;
        value.flag = true;
        return Word("true");
      case 'f':
        value.kind = JsonValue::Kind::Bool;
        return Word("false");
      case 'n':
        return Word("null");
      default:
        value.kind = JsonValue::Kind::Number;
        return Number(value.text);
    }
  }

  bool Object(JsonValue& value, int depth) {
    ++at_;
    if (Take('}'))
      return true;
    do {
      std::string name;
      SkipSpace();
      if (!Text(name) || !Take(':'))
        return false;
      value.names.push_back(std::move(name));
      value.items.emplace_back();
      if (!Value(value.items.back(), depth + 1))
        return false;
    } while (Take(','));
    return Take('}');
  }

  bool List(JsonValue& value, int depth) {
    ++at_;
    if (Take(']'))
      return true;
    do {
      value.items.emplace_back();
      if (!Value(value.items.back(), depth + 1))
        return false;
    } while (Take(','));
    return Take(']');
  }

  bool Digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
      ++at_;
    return at_ > start;
  }

  bool Number(std::string& digits) {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-')
      ++at_;
    if (!Digits())
      return false;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!Digits())
        return false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
        ++at_;
      if (!Digits())
        return false;
    }
    digits = std::string(text_.substr(start, at_ - start));
    return true;
  }

  bool Hex4(std::uint32_t& code) {
    if (at_ + 4 > text_.size())
      return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0)
        return false;
      code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // After "\u": one character, a surrogate pair taken together; a lone half is no character.
  bool Unicode(std::string& out) {
    std::uint32_t code = 0;
    if (!Hex4(code))
      return false;
    if (code >= 0xDC00 && code <= 0xDFFF)
      return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
        return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, code);
    return true;
  }

  bool Escape(std::string& out) {
    if (at_ >= text_.size())
      return false;
    const char c = text_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return Unicode(out);
      default:
        return false;
    }
  }

  bool Text(std::string& out) {
    if (at_ >= text_.size() || text_[at_] != '"')
      return false;
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"')
        return true;
      if (static_cast<unsigned char>(c) < 0x20)
        return false;
      if (c != '\\')
        out += c;
      else if (!Escape(out))
        return false;
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Field(std::string_view name) const {
  if (kind != Kind::Object)
    return nullptr;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name)
      return &items[i];
  }
  return nullptr;
}

std::optional<std::string> JsonValue::TextField(std::string_view name) const {
  const JsonValue* field = Field(name);
  if (field == nullptr || field->kind != Kind::Text)
    return std::nullopt;
  return field->text;
}

std::optional<JsonValue> ParseJson(std::string_view text) {
  return Reader(text).Document();
}

}  // namespace korvel

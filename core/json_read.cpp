/*
 * Parses JSON by recursive descent over a view of the text, with one cursor, at_, that only moves
 * forward. ParseJson builds a tree of JsonValue, while ParseJsonMembers and ForEachJsonItem run
 * the same grammar with no target, so values are checked and handed back as slices of the input.
 * Each call makes its own Reader, good for one pass. A failure at any depth returns false up the
 * whole chain, and a partly built tree or member list is dropped.
 */
#include "core/json_read.h"

#include <cstdint>
#include <functional>

namespace korvel {
namespace {

// Deeper than a journal line's object, list and card object, with room to spare; bounds the
// recursion whatever a damaged file holds.
constexpr int kMostDepth = 16;

// The lead byte carries the highest bits and each byte after it six more: U+00E9 becomes 0xC3
// 0xA9. Surrogate halves are not looked for here, since Unicode turns them away first; its highest
// pair gives U+10FFFF, which fits the four-byte form.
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
    if (!Value(&value, 0))
      return std::nullopt;
    SkipSpace();
    // White space is all that may follow the value: "1 2" yields nothing, though its first number
    // was read.
    return at_ == text_.size() ? std::optional<JsonValue>(std::move(value)) : std::nullopt;
  }

  // One object's members as written, each value checked but not kept.
  std::optional<std::vector<JsonMember>> Members() {
    std::vector<JsonMember> members;
    SkipSpace();
    if (!Take('{'))
      return std::nullopt;
    if (!Take('}')) {
      do {
        JsonMember member;
        // Text expects the cursor on the opening quote and skips no space itself.
        SkipSpace();
        if (!Text(member.name) || !Take(':'))
          return std::nullopt;
        SkipSpace();
        const std::size_t start = at_;
        // Depth 1, as if Document had entered the object at 0, so both ways refuse the same
        // nesting.
        if (!Value(nullptr, 1))
          return std::nullopt;
        // Cut before Take skips any space, so the slice ends at the value's last character. It
        // points into the caller's text and is good only as long as that text lives.
        member.value = text_.substr(start, at_ - start);
        members.push_back(std::move(member));
      } while (Take(','));
      if (!Take('}'))
        return std::nullopt;
    }
    SkipSpace();
    return at_ == text_.size() ? std::optional(std::move(members)) : std::nullopt;
  }

  // A list's items as written, one at a time.
  bool Items(const std::function<void(std::string_view)>& item) {
    SkipSpace();
    if (!Take('['))
      return false;
    if (Take(']'))
      return AtEnd();
    do {
      SkipSpace();
      const std::size_t start = at_;
      if (!Value(nullptr, 1))
        return false;
      item(text_.substr(start, at_ - start));
    } while (Take(','));
    return Take(']') && AtEnd();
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
  // Matches at the cursor without skipping space and moves on only after a full match; near the
  // end of the text the slice is shorter and fails. What follows is left to the caller: in "truex"
  // the word passes, then the x fails where a comma, a closing bracket or the end is needed.
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word)
      return false;
    at_ += word.size();
    return true;
  }

  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }

  // The value at hand into `value`; with none, only checked (its texts pass through scratch_,
  // so a large list costs no memory of its own).
  bool Value(JsonValue* value, int depth) {
    // The outermost value has depth 0, so a number inside sixteen lists, at depth 16, still passes
    // and one inside seventeen does not.
    if (depth > kMostDepth)
      return false;
    SkipSpace();
    if (at_ >= text_.size())
      return false;
    JsonValue checked;
    JsonValue& into = value != nullptr ? *value : checked;
    // The one scratch string serves the whole recursion, because a checked text is never looked at
    // again once it has been read.
    std::string& text = value != nullptr ? value->text : (scratch_.clear(), scratch_);
    switch (text_[at_]) {
      case '{':
        into.kind = JsonValue::Kind::Object;
        return Object(value, depth);
      case '[':
        into.kind = JsonValue::Kind::List;
        return List(value, depth);
      case '"':
        into.kind = JsonValue::Kind::Text;
        return Text(text);
      case 't':
        into.kind = JsonValue::Kind::Bool;
        into.flag = true;
        return Word("true");
      case 'f':
        into.kind = JsonValue::Kind::Bool;
        return Word("false");
      case 'n':
        return Word("null");
      // Whatever starts no other kind lands here, and Number refuses it unless a digit comes first
      // or after a minus sign.
      default:
        into.kind = JsonValue::Kind::Number;
        return Number(text);
    }
  }

  bool Object(JsonValue* value, int depth) {
    ++at_;
    if (Take('}'))
      return true;
    do {
      std::string name;
      SkipSpace();
      if (!Text(value != nullptr ? name : (scratch_.clear(), scratch_)) || !Take(':'))
        return false;
      JsonValue* item = nullptr;
      if (value != nullptr) {
        value->names.push_back(std::move(name));
        // The pointer holds through the recursion: nested values grow this item's own lists, not
        // the one it stands in.
        item = &value->items.emplace_back();
      }
      if (!Value(item, depth + 1))
        return false;
    } while (Take(','));
    return Take('}');
  }

  bool List(JsonValue* value, int depth) {
    ++at_;
    if (Take(']'))
      return true;
    do {
      if (!Value(value != nullptr ? &value->items.emplace_back() : nullptr, depth + 1))
        return false;
    } while (Take(','));
    return Take(']');
  }

  // False when not one digit stands here, which is how Number refuses "-", "1." and "1e".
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
    // Kept as text rather than converted, so no size or precision is lost here; the range is for
    // whoever converts it to check.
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
      // The cast matters where char is signed: bytes from 0x80 up would compare as negative and
      // every non-ASCII text would be refused.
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
  std::string scratch_;
};

}  // namespace

// Searches in order, so of two members with the same name the first is found. The pointer leads
// into items and lasts only while this value lives and its items stay unchanged.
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

std::optional<std::vector<JsonMember>> ParseJsonMembers(std::string_view text) {
  return Reader(text).Members();
}

bool ForEachJsonItem(std::string_view list, const std::function<void(std::string_view)>& item) {
  return Reader(list).Items(item);
}

}  // namespace korvel

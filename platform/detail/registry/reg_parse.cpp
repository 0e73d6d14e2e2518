// Reading .reg text into a RegDocument. Any line that does not fit the format
// fails the whole file: half a settings file is worse than a clear "unreadable".
#include <vector>

#include "platform/detail/registry/reg_file.h"
#include "platform/detail/utf16.h"

namespace korvel {

namespace {

// Decodes the input to UTF-8, cuts it into lines and reads them in one forward pass. The main loop
// and the hex reader share NextLine, so a value spread over several lines moves the same cursor. A
// section line sets current_, and the value lines after it change that key. A failure travels up
// as false or nullopt, and the partly built document is dropped.
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) {
    s.remove_prefix(1);
  }
  return TrimRight(s);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && RegNamesEqual(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// 1 to `maxDigits` hex digits and nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view s, std::size_t maxDigits) {
  // The length cap keeps the shifts below from overflowing: callers pass 2 for a byte, at most FF,
  // or 8, which exactly fills 32 bits.
  if (s.empty() || s.size() > maxDigits) {
    return std::nullopt;
  }
  std::uint32_t number = 0;
  for (char c : s) {
    const int digit = HexDigit(c);
    if (digit < 0) {
      return std::nullopt;
    }
    number = (number << 4) | static_cast<std::uint32_t>(digit);
  }
  return number;
}

// Appends the comma-separated bytes of one line of hex data.
bool AppendHexBytes(std::string_view segment, std::string& out) {
  while (!segment.empty()) {
    const std::size_t comma = segment.find(',');
    const std::string_view token = Trim(segment.substr(0, comma));
    segment = comma == std::string_view::npos ? std::string_view() : segment.substr(comma + 1);
    // Empty tokens are skipped, not refused: "01,,02" gives the two bytes 01 and 02, and blanks
    // between a comma and a continuation backslash end up here too.
    if (token.empty()) {
      continue;
    }
    const std::optional<std::uint32_t> byte = ParseHexNumber(token, 2);
    if (!byte) {
      return false;
    }
    out += static_cast<char>(*byte);
  }
  return true;
}

// A quoted text at the start of `s` with its \\ and \" escapes; `rest` gets what follows it.
std::optional<std::string> ParseQuoted(std::string_view s, std::string_view& rest) {
  if (s.empty() || s.front() != '"') {
    return std::nullopt;
  }
  std::string text;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '"') {
      rest = s.substr(i + 1);
      return text;
    }
    // A backslash before anything but a backslash or a quote fails the text. Stepping onto the
    // second character lets the append below take it as it is, so an escaped quote is not seen as
    // the closing one.
    if (s[i] == '\\') {
      if (i + 1 == s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
        return std::nullopt;
      }
      ++i;
    }
    text += s[i];
  }
  return std::nullopt;  // no closing quote on the line
}

// The file as UTF-8 text without a byte-order mark.
std::optional<std::string> DecodeText(std::string_view bytes) {
  if (bytes.size() > kMaxRegFileBytes) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  // The UTF-16 branch decodes strictly: an odd byte count or a lone surrogate leaves `text` empty
  // and fails the file. The other branches copy the bytes as they are.
  if (bytes.starts_with("\xFF\xFE")) {
    text = Utf16leToUtf8(bytes.substr(2));
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    text = std::string(bytes.substr(3));
  } else {
    text = std::string(bytes);
  }
  if (text && text->find('\0') != std::string::npos) {
    return std::nullopt;  // binary junk, or UTF-16 without its mark
  }
  return text;
}

// Keeps views into the text given to the constructor, so that text must outlive the parser. Good
// for one Run, which moves the document out.
class Parser {
 public:
  explicit Parser(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) {
        end = text.size();
      }
      std::string_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      lines_.push_back(line);
      start = end + 1;
    }
  }

  std::optional<RegDocument> Run() {
    const std::optional<std::string_view> header = NextLine();
    if (!header) {
      return std::nullopt;
    }
    // The version must stand on the very first line, in this exact case; only blanks around it are
    // tolerated, so a comment or empty line ahead of it fails.
    const std::string_view version = Trim(*header);
    if (version != kHeader5 && version != kHeader4) {
      return std::nullopt;
    }
    version5_ = version == kHeader5;
    // Resumes after the last continuation line when a hex value has taken more than one. A `;`
    // starts a comment only at the front of a line; after a value it makes the line fail.
    while (const std::optional<std::string_view> line = NextLine()) {
      const std::string_view content = Trim(*line);
      if (!content.empty() && content.front() != ';' && !ParseLine(content)) {
        return std::nullopt;
      }
    }
    return std::move(document_);
  }

 private:
  std::optional<std::string_view> NextLine() {
    if (next_ == lines_.size()) {
      return std::nullopt;
    }
    return lines_[next_++];
  }

  bool ParseLine(std::string_view line) {
    if (line.front() == '[') {
      return ParseSection(line);
    }
    return ParseValue(line);
  }

  bool ParseSection(std::string_view line) {
    if (line.size() < 2 || line.back() != ']') {
      return false;
    }
    std::string_view path = line.substr(1, line.size() - 2);
    const bool deletion = path.starts_with('-');
    if (deletion) {
      path.remove_prefix(1);
    }
    if (!IsValidKeyPath(path)) {
      return false;
    }
    inSection_ = true;
    // Every section resets current_ before the next value is read, so a pointer from an earlier
    // section is not used after AddKey or DeleteTree has changed the document.
    if (deletion) {
      current_ = nullptr;  // the values of a deleted key are skipped
      document_.DeleteTree(path);
    } else {
      current_ = &document_.AddKey(path);
    }
    return true;
  }

  // Takes `@` or a quoted name, then `=` and the data, where a lone `-` erases the value. Data is
  // parsed even when current_ is null, so a malformed line under a deleted key still fails the
  // file.
  bool ParseValue(std::string_view line) {
    RegValue value;
    std::string_view rest;
    if (line.front() == '@') {
      rest = line.substr(1);
    } else {
      std::optional<std::string> name = ParseQuoted(line, rest);
      if (!name || !IsValidValueName(*name)) {
        return false;
      }
      value.name = std::move(*name);
    }
    rest = Trim(rest);
    if (!inSection_ || rest.empty() || rest.front() != '=') {
      return false;
    }
    rest = Trim(rest.substr(1));
    if (rest == "-") {
      if (current_ != nullptr) {
        current_->values.erase(value.name);
      }
      return true;
    }
    if (!ParseData(rest, value)) {
      return false;
    }
    if (current_ != nullptr) {
      SetValue(*current_, std::move(value));
    }
    return true;
  }

  bool ParseData(std::string_view data, RegValue& value) {
    if (data.empty()) {
      return false;  // `"name"=` and nothing more: a line cut short
    }
    if (data.front() == '"') {
      std::string_view rest;
      std::optional<std::string> text = ParseQuoted(data, rest);
      if (!text || !Trim(rest).empty()) {
        return false;
      }
      value.type = REG_SZ;
      // The terminator is part of the stored data; the writer's FitsQuotedForm needs it there to
      // choose the quoted form again.
      value.data = std::move(*text) + '\0';
      return true;
    }
    if (StartsWithNoCase(data, "dword:")) {
      const std::optional<std::uint32_t> number = ParseHexNumber(data.substr(6), 8);
      if (!number) {
        return false;
      }
      value.type = REG_DWORD;
      // Lowest byte first: dword:00000102 is stored as 02 01 00 00, the order in which AppendData
      // reads it back.
      for (int shift = 0; shift < 32; shift += 8) {
        value.data += static_cast<char>((*number >> shift) & 0xFF);
      }
      return true;
    }
    return ParseHexData(data, value);
  }

  // hex:… (REG_BINARY) or hex(N):… (type N), continued over lines ending in `\`.
  bool ParseHexData(std::string_view data, RegValue& value) {
    if (!StartsWithNoCase(data, "hex")) {
      return false;
    }
    data.remove_prefix(3);
    value.type = REG_BINARY;
    if (data.starts_with('(')) {
      const std::size_t close = data.find(')');
      if (close == std::string_view::npos) {
        return false;
      }
      // The type number is hexadecimal, so hex(b) means type 11. Empty parentheses fail for want
      // of a digit.
      const std::optional<std::uint32_t> type = ParseHexNumber(data.substr(1, close - 1), 8);
      if (!type) {
        return false;
      }
      value.type = *type;
      data.remove_prefix(close + 1);
    }
    if (!data.starts_with(':')) {
      return false;
    }
    const bool stringType =
        value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ;
    // Marks the bytes as UTF-16LE, which holds only for string types in a 5.00 file. Under
    // REGEDIT4 the flag stays false, and the writer widens the text when it saves.
    value.utf16 = version5_ && stringType;
    return ParseHexBytes(data.substr(1), value.data);
  }

  // Each round handles one line of the file. The backslash must come off first, since it is no hex
  // digit. A byte cannot be split across lines: `0\` followed by `1` gives two bytes, 00 and 01.
  bool ParseHexBytes(std::string_view segment, std::string& out) {
    while (true) {
      segment = TrimRight(segment);
      const bool continued = segment.ends_with('\\');
      if (continued) {
        segment.remove_suffix(1);
      }
      if (!AppendHexBytes(segment, out)) {
        return false;
      }
      if (!continued) {
        return true;
      }
      const std::optional<std::string_view> next = NextLine();
      if (!next) {
        return false;  // the file ends inside a value: truncated
      }
      segment = Trim(*next);
    }
  }

  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
  bool version5_ = true;
  // Tells "no section yet", where a value line fails the file, from a deleted section, where
  // current_ is null as well but value lines are allowed. Once true it stays true.
  bool inSection_ = false;
  RegKey* current_ = nullptr;  // where values go; null inside a `[-key]` section
  RegDocument document_;
};

}  // namespace

std::optional<RegDocument> ParseRegFile(std::string_view bytes) {
  const std::optional<std::string> text = DecodeText(bytes);
  if (!text) {
    return std::nullopt;
  }
  return Parser(*text).Run();
}

}  // namespace korvel

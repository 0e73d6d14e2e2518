// Writing a RegDocument as .reg text, in the form regedit itself exports.
#include "platform/detail/registry/reg_file.h"
#include "platform/detail/utf16.h"

namespace korvel {

namespace {

// Builds the whole text in one string to which the helpers append. For each value AppendData
// chooses between quoted text, a dword and a hex list that names the type, so data that fits
// neither of the first two still keeps its bytes. The offset lineStart travels along to tell the
// hex list how full the line already is.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// regedit wraps hex data so no line runs past 80 columns.
constexpr std::size_t kHexLineWidth = 77;
constexpr std::string_view kHexIndent = "  ";

bool IsStringType(std::uint32_t type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

void AppendHexByte(std::string& out, unsigned char byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

void AppendHexNumber(std::string& out, std::uint32_t number, int minDigits) {
  std::string digits;
  // Digits leave at the low end and go in at the front: 0x1F with minDigits 8 gives 0000001f, and
  // 0 with minDigits 1 gives 0 instead of nothing.
  while (number != 0 || static_cast<int>(digits.size()) < minDigits) {
    digits.insert(digits.begin(), "0123456789abcdef"[number & 0x0F]);
    number >>= 4;
  }
  out += digits;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
    }
    out += c;
  }
  out += '"';
}

// A REG_SZ fits the quoted form when it is one terminated line of 8-bit text.
bool FitsQuotedForm(const RegValue& value) {
  const std::string& data = value.data;
  // The first NUL, CR or LF must be the final NUL, because a line break inside quotes would cut
  // the value in two for the parser. The length 3 is needed: without it the set would end at its
  // leading NUL.
  return value.type == REG_SZ && !value.utf16 && !data.empty() && data.back() == '\0' &&
         data.find_first_of(std::string_view("\0\r\n", 3)) == data.size() - 1;
}

// Comma-separated bytes, wrapped with a trailing `\` as regedit does.
void AppendHexList(std::string& out, std::string_view bytes, std::size_t lineStart) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool last = i + 1 == bytes.size();
    // Counts two digits, plus a comma unless the byte is last. After the 8 columns of `"a"=hex:`
    // the 23rd byte ends at 8 + 23 * 3 = 77, so the next one wraps and the backslash takes column
    // 78.
    if (out.size() - lineStart + 2 + (last ? 0 : 1) > kHexLineWidth) {
      out += "\\\n";
      lineStart = out.size();
      out += kHexIndent;
    }
    AppendHexByte(out, static_cast<unsigned char>(bytes[i]));
    if (!last) {
      out += ',';
    }
  }
}

void AppendData(std::string& out, const RegValue& value, std::size_t lineStart) {
  if (FitsQuotedForm(value)) {
    AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
    return;
  }
  // A REG_DWORD of any other size has no dword form and goes out as hex(4) with its bytes
  // unchanged.
  if (value.type == REG_DWORD && value.data.size() == 4) {
    std::uint32_t number = 0;
    for (int i = 3; i >= 0; --i) {
      number = (number << 8) | static_cast<unsigned char>(value.data[i]);
    }
    out += "dword:";
    AppendHexNumber(out, number, 8);
    return;
  }
  if (value.type == REG_BINARY) {
    out += "hex:";
  } else {
    out += "hex(";
    AppendHexNumber(out, value.type, 1);
    out += "):";
  }
  // A 5.00 file holds string data as UTF-16LE.
  const bool widen = IsStringType(value.type) && !value.utf16;
  AppendHexList(out, widen ? Utf8ToUtf16le(value.data) : value.data, lineStart);
}

}  // namespace

std::string SerializeRegFile(const RegDocument& document) {
  std::string out(kHeader);
  out += "\n\n";
  for (const auto& [path, key] : document.Keys()) {
    out += '[';
    out += key.path;
    out += "]\n";
    for (const auto& [name, value] : key.values) {
      // Taken before the name is written, so the name and type prefix count towards the first
      // line's width.
      const std::size_t lineStart = out.size();
      if (value.name.empty()) {
        out += '@';
      } else {
        AppendQuoted(out, value.name);
      }
      out += '=';
      AppendData(out, value, lineStart);
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

}  // namespace korvel

// Text encodings on Windows: the code-page calls, through UTF-16.
#include <windows.h>

#include "platform/text_encoding.h"

namespace korvel {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// `bytes` of code page `codePage` as UTF-16; nothing when any of them is not a character there.
std::optional<std::wstring> ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) {
    return std::wstring();
  }
  const int size = static_cast<int>(bytes.size());
  const int length =
      ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
  return wide;
}

// UTF-16 in code page `codePage`; with `exact`, nothing when a character has no form there.
std::optional<std::string> FromWide(UINT codePage, const std::wstring& wide, bool exact) {
  if (wide.empty()) {
    return std::string();
  }
  const int size = static_cast<int>(wide.size());
  const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = exact ? &usedDefault : nullptr;
  const int length = ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr,
                                           usedDefaultOut);
  if (length <= 0) {
    return std::nullopt;
  }
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), length, nullptr,
                        usedDefaultOut);
  if (usedDefault != FALSE) {
    return std::nullopt;
  }
  return out;
}

// The length of the character that starts at `bytes[0]`: two for a lead byte with a
// byte after it, else one.
std::size_t CharacterLength(UINT codePage, std::string_view bytes) {
  const auto first = static_cast<BYTE>(bytes.front());
  return bytes.size() > 1 && ::IsDBCSLeadByteEx(codePage, first) != FALSE ? 2 : 1;
}

}  // namespace

std::optional<std::string> EncodeUtf8(std::string_view utf8, TextEncoding encoding) {
  if (::IsValidCodePage(encoding.codePage) == FALSE) {
    return std::nullopt;
  }
  const std::optional<std::wstring> wide = ToWide(CP_UTF8, utf8);
  return wide ? FromWide(encoding.codePage, *wide, true) : std::nullopt;
}

std::optional<std::string> DecodeToUtf8(std::string_view bytes, TextEncoding encoding) {
  if (::IsValidCodePage(encoding.codePage) == FALSE) {
    return std::nullopt;
  }
  std::string out;
  while (!bytes.empty()) {
    if (static_cast<unsigned char>(bytes.front()) < 0x80) {
      out += bytes.front();
      bytes.remove_prefix(1);
      continue;
    }
    // One character at a time, so a byte the code page rejects costs only itself.
    std::size_t length = CharacterLength(encoding.codePage, bytes);
    std::optional<std::wstring> wide = ToWide(encoding.codePage, bytes.substr(0, length));
    const std::optional<std::string> utf8 = wide ? FromWide(CP_UTF8, *wide, false) : std::nullopt;
    if (utf8) {
      out += *utf8;
    } else {
      out += kReplacement;
      length = 1;
    }
    bytes.remove_prefix(length);
  }
  return out;
}

}  // namespace korvel

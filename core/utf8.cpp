#include "core/utf8.h"

#include <iconv.h>

#include <cerrno>

#include "core/languages.h"

namespace korvel {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

class Converter {
 public:
  explicit Converter(const char* from) : cd_(iconv_open("UTF-8", from)) {}
  ~Converter() {
    if (IsOpen())
      iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool IsOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Whole text to UTF-8; a sequence the encoding rejects becomes one U+FFFD and
  // decoding goes on at the next byte, so no ASCII byte is ever swallowed.
  std::string ToUtf8(const std::string& bytes) {
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
        continue;
      out += kReplacement;
      ++in;  // EILSEQ, or EINVAL: a sequence cut off at the end
      --inLeft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// Without the converter modules: ASCII stays, everything else is unknown.
std::string AsciiOnly(const std::string& bytes) {
  std::string out;
  for (const unsigned char byte : bytes) {
    if (byte < 0x80)
      out += static_cast<char>(byte);
    else
      out += kReplacement;
  }
  return out;
}

}  // namespace

std::string ToUtf8(const std::string& bytes, std::int32_t languageIndex) {
  const Language& language = LanguageAt(languageIndex);
  if (language.index == 0)
    return Latin1ToUtf8(bytes);
  Converter converter(language.encoding);
  if (!converter.IsOpen())
    return AsciiOnly(bytes);
  return converter.ToUtf8(bytes);
}

}  // namespace korvel

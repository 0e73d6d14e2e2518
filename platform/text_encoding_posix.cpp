// Text encodings on POSIX: iconv, part of the C library.
#include <iconv.h>

#include <cerrno>

#include "platform/text_encoding.h"

namespace korvel {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One conversion descriptor, closed when it goes out of scope.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (IsOpen()) {
      iconv_close(cd_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool IsOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<std::string> EncodeUtf8(std::string_view utf8, TextEncoding encoding) {
  Converter converter(encoding.iconvName, "UTF-8");
  if (!converter.IsOpen()) {
    return std::nullopt;
  }
  // GB2312 and Big5 never need more bytes than UTF-8; the rest is room to spare.
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* dest = out.data();
  std::size_t destLeft = out.size();
  if (iconv(converter.get(), &in, &inLeft, &dest, &destLeft) == static_cast<std::size_t>(-1) ||
      iconv(converter.get(), nullptr, nullptr, &dest, &destLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0) {
    return std::nullopt;
  }
  out.resize(out.size() - destLeft);
  return out;
}

std::optional<std::string> DecodeToUtf8(std::string_view bytes, TextEncoding encoding) {
  Converter converter("UTF-8", encoding.iconvName);
  if (!converter.IsOpen()) {
    return std::nullopt;
  }
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
      continue;
    }
    out += kReplacement;
    ++in;  // EILSEQ, or EINVAL: a sequence cut off at the end
    --inLeft;
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace korvel

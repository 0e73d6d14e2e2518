#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>

#include "platform/program_arguments.h"

namespace korvel {
namespace {

struct LocalFreer {
  void operator()(LPWSTR* words) const { ::LocalFree(words); }
};

// One UTF-16 word as UTF-8; nothing for a lone surrogate, which no UTF-8 text can hold.
std::optional<std::string> Utf8Of(const wchar_t* word) {
  const int length = ::lstrlenW(word);
  if (length == 0)
    return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, word, length, nullptr, 0,
                                         nullptr, nullptr);
  if (size <= 0)
    return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, word, length, text.data(), size, nullptr,
                        nullptr);
  return text;
}

}  // namespace

// The narrow argv went through the ANSI code page, whose best-fit mapping turns characters it
// lacks into look-alikes; it is not used.
std::optional<std::vector<std::string>> ProgramArguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreer> words(
      ::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!words)
    return std::nullopt;
  std::vector<std::string> arguments;
  // The first word is the program's name.
  for (int i = 1; i < count; ++i) {
    std::optional<std::string> argument = Utf8Of(words.get()[i]);
    if (!argument)
      return std::nullopt;
    arguments.push_back(std::move(*argument));
  }
  return arguments;
}

}  // namespace korvel

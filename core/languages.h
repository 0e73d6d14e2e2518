// The tool's three languages: the catalogue column, the flag kept in the settings
// and the encoding of the catalogue's bytes. The one table of them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace korvel {

struct Language {
  std::int32_t index;      // LanguageIndex: the catalogue column
  const char* flag;        // the settings value "LanguageFlag"
  const char* encoding;    // iconv's name of the catalogue bytes' encoding (POSIX)
  std::uint32_t codePage;  // the same encoding as a Windows code page
  const char* option;      // its name on a command line (korvel-cli --lang)
};

inline constexpr std::array<Language, 3> kLanguages = {{
    {.index = 0, .flag = "English", .encoding = "ASCII", .codePage = 20127, .option = "en"},
    {.index = 1, .flag = "ChineseGB", .encoding = "GB2312", .codePage = 936, .option = "gb"},
    {.index = 2, .flag = "ChineseBIG5", .encoding = "BIG5", .codePage = 950, .option = "big5"},
}};

// The language at `index`; an index outside the table reads as English.
constexpr const Language& LanguageAt(std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(kLanguages.size())
             ? kLanguages[static_cast<std::size_t>(index)]
             : kLanguages[0];
}

// The language a stored flag names, compared byte for byte (case included); any
// other flag reads as English.
constexpr const Language& LanguageOfFlag(std::string_view flag) {
  for (const Language& language : kLanguages) {
    if (flag == language.flag)
      return language;
  }
  return kLanguages[0];
}

}  // namespace korvel

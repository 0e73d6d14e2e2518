// The rack window's own texts in the three languages, kept as the catalogue keeps its texts
// (English in ASCII, Simplified Chinese in GB2312, Traditional Chinese in Big5) and looked up
// the same way, by word and LanguageIndex. The words the main window already says (S/N, VER,
// Customer, Clear Customer Register, Read Card, the operations' names) come from the catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvel {

enum class RackWord {
  Title,
  Port,
  Device,
  State,
  Setting,
  LastOperation,
  Finding,
  Cards,
  Missing,
  Free,
  Busy,
  Working,
  FindAll,
  TryEverySetting,
  SetBaudRate,
  Stop,
  Journal,
  ExportCsv,
  FromDate,
  ConfirmClear,
  Cancel,
  Close,
  Ok,
  Failed,
  Stopped,
  NothingSelected,
  Time,
  Operation,
  Outcome,
  Message,
  Language,
  NoModuleHere,
  ExportDone,
  ExportFailed,
  Count  // not a word: how many there are
};

inline constexpr int kRackWords = static_cast<int>(RackWord::Count);

struct RackWordText {
  const char* english;      // ASCII
  const char* simplified;   // UTF-8; stored as GB2312
  const char* traditional;  // UTF-8; stored as Big5
};

// The texts as written, in word order.
const std::array<RackWordText, kRackWords>& RackWordTexts();

// Every word in every language, encoded once when built; a text that cannot be encoded
// holds the English text instead, as in the catalogue.
class RackWords {
 public:
  RackWords();
  // The word in the catalogue's encoding of `languageIndex` (outside 0-2: English).
  const std::string& Bytes(RackWord word, std::int32_t languageIndex) const;
  // The same as UTF-8, for a face's controls.
  std::string Text(RackWord word, std::int32_t languageIndex) const;

 private:
  std::array<std::string, kRackWords * 3> cells_;
};

}  // namespace korvel

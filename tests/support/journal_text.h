// The journal's lines as one text, read the way korvel-cli reads them: for tests that
// compare what the files hold.
#pragma once

#include <filesystem>
#include <string>

#include "platform/journal_file.h"

namespace korvel::test {

struct JournalText {
  std::string text;     // each line with its newline, the older file's first
  std::string problem;  // why it could not be read; empty when read
  bool Done() const { return problem.empty(); }
};

inline JournalText ReadJournalText(const std::filesystem::path& folder) {
  JournalText read;
  JournalReader reader(folder);
  while (const auto line = reader.Next())
    read.text.append(*line).append("\n");
  read.problem = reader.problem();
  return read;
}

}  // namespace korvel::test

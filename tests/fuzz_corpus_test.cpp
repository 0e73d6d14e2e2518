// Replays the committed fuzz inputs through the fuzz checks, so every build
// (the sanitizer build included) keeps what the fuzzers once found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_checks.h"

namespace korvel::fuzz {
namespace {

struct TargetRow {
  const char* name;  // also the corpus folder
  std::optional<std::string> (*check)(Input);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TargetRow; without it a failing row would print as raw bytes.
void PrintTo(const TargetRow& row, std::ostream* os) {
  *os << row.name;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The stream buffer iterators take every byte as it is, whitespace included, where formatted
  // reading would skip some.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzCorpusTest : public ::testing::TestWithParam<TargetRow> {};

TEST_P(FuzzCorpusTest, EveryCommittedInputKeepsItsProperties) {
  const std::filesystem::path folder =
      std::filesystem::path(KORVEL_FUZZ_CORPUS_DIR) / GetParam().name;
  int replayed = 0;
  // A missing folder throws here, which also fails the test. Subfolders are not descended into.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::vector<std::uint8_t> bytes = ReadBytes(entry.path());
    const auto problem = GetParam().check(bytes);
    // EXPECT rather than ASSERT, so one failing input does not keep the others from being
    // replayed.
    EXPECT_FALSE(problem) << entry.path().filename() << ": " << problem.value_or("");
    ++replayed;
  }
  // Without this an empty folder would pass with nothing checked.
  EXPECT_GT(replayed, 0) << "no inputs in " << folder;
}

// A new check needs a row here and a folder of the same name with at least one input. The name
// also becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest,
                         ::testing::Values(TargetRow{"receive_step", CheckReceiveStep},
                                           TargetRow{"line_heard", CheckLineHeard},
                                           TargetRow{"reg_file", CheckRegFileRoundTrip},
                                           TargetRow{"field_cut", CheckFieldCut},
                                           TargetRow{"journal_line", CheckJournalLine},
                                           TargetRow{"device_text", CheckDeviceText},
                                           TargetRow{"rfc2217_decoder", CheckRfc2217Decoder}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::fuzz

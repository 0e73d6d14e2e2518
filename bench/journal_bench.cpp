// korvel-cli journal over a 200 MB journal and over one 50 MB line (both in a temp folder),
// as stored, filtered and as CSV: its largest resident set against the 16 MiB bound, and how
// long each run takes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/goal_line.h"
#include "tests/support/cli_run.h"
#include "tests/support/program_parts.h"

namespace {

namespace fs = std::filesystem;
using korvel::test::CliResult;

// Shifting by 20 makes these binary megabytes: 200 << 20 is 209,715,200 bytes.
constexpr std::uint64_t kJournalBytes = std::uint64_t{200} << 20;
constexpr std::uint64_t kLineBytes = std::uint64_t{50} << 20;
constexpr double kBoundMiB = 16;

void WriteJournal(const fs::path& file) {
  const std::string line =
      R"({"time":"2026-12-17T08:01:02.123+01:00","face":"cli","operation":"read-cards",)"
      R"("port":4,"device":"/dev/ttyUSB0","setting":"19200,e,8,1","new_setting":null,)"
      R"("serial":"KV500123","version":"KORVEL V5 R1.07 ","customer":null,)"
      R"("customer_before":null,"outcome":"card","message":null,"text":null,"error":null,)"
      R"("cards":1,"card":"0A1B2C3D"})";
  std::ofstream out(file, std::ios::binary);
  // The + 1 counts the newline. The loop ends with the first whole line that reaches the target,
  // so the file runs over by less than one line and no record is cut.
  for (std::uint64_t size = 0; size < kJournalBytes; size += line.size() + 1)
    out << line << '\n';
}

// An earlier version's card loop, far past any bound: one line of 50 MB.
void WriteLongLine(const fs::path& file) {
  const std::string read = R"({"card":"0A1B2C3D","time":"2026-12-17T08:01:02.123+01:00"},)";
  std::ofstream out(file, std::ios::binary);
  out << R"({"time":"T","operation":"read-cards","card_reads":[)";
  for (std::uint64_t size = 0; size < kLineBytes; size += read.size())
    out << read;
  // Each read ends in a comma, so the empty object closes the array as valid JSON. A short second
  // record then follows the long line.
  out << R"({}]})"
      << "\n"
      << R"({"outcome":"ok"})"
      << "\n";
}

// True only when the command exits with 0 and its peak is within the bound; 16384 KiB is 16.00 MiB
// and still meets it. A failing status short-circuits, so that run prints no GOAL line.
bool Run(const char* name, const std::vector<std::string>& arguments, const fs::path& home) {
  korvel::test::CliStreams streams;
  streams.out.file = (home / "out").string();
  // Opening for output truncates, so each run starts with an empty file though all share this
  // path.
  std::ofstream(streams.out.file).flush();
  const CliResult result = korvel::test::RunCliMeasured(arguments, home, streams);
  std::printf("%-40s status %d, %6.2f s, %7.2f MiB\n", name, result.status,
              static_cast<double>(result.took.count()) / 1000,
              static_cast<double>(result.peakKiB) / 1024);
  return result.status == 0 &&
         korvel::bench::Goal(std::string("journal peak MiB, ") + name,
                             static_cast<double>(result.peakKiB) / 1024, "<=", kBoundMiB);
}

}  // namespace

int main() {
  korvel::test::TempDir home;
  const fs::path folder = korvel::test::CliJournalFile(home.path()).parent_path();
  fs::create_directories(folder);
  WriteJournal(folder / "journal.jsonl");
  bool met =
      Run("200 MB journal, --serial (no match)", {"journal", "--serial", "NONE"}, home.path());
  // Run stands left of && so that it still executes after an earlier miss; met stays false once
  // any run fails.
  met = Run("200 MB journal, as stored", {"journal"}, home.path()) && met;
  met = Run("200 MB journal, --csv", {"journal", "--csv"}, home.path()) && met;
  // This overwrites the 200 MB journal, so the runs over that one must come first.
  WriteLongLine(folder / "journal.jsonl");
  met = Run("one 50 MB line, as stored", {"journal"}, home.path()) && met;
  met = Run("one 50 MB line, --csv", {"journal", "--csv"}, home.path()) && met;
  return met ? 0 : 1;
}

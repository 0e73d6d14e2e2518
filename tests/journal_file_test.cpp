// The journal's files on the platform alone: the move to the older file at the size bound,
// writers in several threads and processes at once with every line whole, files that are no
// plain files, where the folder lies, and the local time with its offset.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/journal_file.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// An environment variable set for one test and put back after it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

class JournalFile : public testing::Test {
 protected:
  fs::path folder() const { return dir_.path() / "korvel-tools"; }
  fs::path current() const { return folder() / kJournalFileName; }
  fs::path older() const { return folder() / kOlderJournalFileName; }

  test::TempDir dir_;
};

TEST_F(JournalFile, MakesItsFolderAndAppendsWholeLines) {
  ASSERT_TRUE(AppendJournalLine(folder(), "{\"a\":1}\n").Done());
  ASSERT_TRUE(AppendJournalLine(folder(), "{\"b\":2}\n").Done());
  EXPECT_EQ(Read(current()), "{\"a\":1}\n{\"b\":2}\n");
  EXPECT_EQ(fs::status(current()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadJournal(folder()).text, "{\"a\":1}\n{\"b\":2}\n");
}

TEST_F(JournalFile, AtTheBoundTheFileMovesAsideReplacingAnOlderOne) {
  constexpr std::uint64_t kBound = 40;
  const std::string line(15, 'x');  // 16 bytes with its newline
  for (const char mark : {'1', '2', '3', '4', '5'})
    ASSERT_TRUE(AppendJournalLine(folder(), line + mark + "\n", kBound).Done());
  // Two lines fit the bound, a third would pass it: 1 2 | 3 4 | 5, the first pair gone.
  EXPECT_EQ(Read(older()), line + "3\n" + line + "4\n");
  EXPECT_EQ(Read(current()), line + "5\n");
  EXPECT_EQ(ReadJournal(folder()).text, line + "3\n" + line + "4\n" + line + "5\n");
}

TEST_F(JournalFile, ALineLongerThanTheBoundStillGoesInWhole) {
  const std::string line(100, 'y');
  ASSERT_TRUE(AppendJournalLine(folder(), line + "\n", 10).Done());
  ASSERT_TRUE(AppendJournalLine(folder(), line + "\n", 10).Done());
  EXPECT_EQ(Read(older()), line + "\n");
  EXPECT_EQ(Read(current()), line + "\n");
}

// Each writer opens the file itself for every line, as processes do: two processes of four
// threads each, all at once, and every line arrives whole and once.
TEST_F(JournalFile, WritersInSeveralProcessesAndThreadsNeverMixTheirLines) {
  constexpr int kThreads = 4;
  constexpr int kLines = 150;
  auto write = [this](const std::string& writer) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([this, writer, t] {
        for (int n = 0; n < kLines; ++n) {
          // Lines of many lengths, some far longer than a pipe's atomic write.
          const std::string body(static_cast<std::size_t>((n * 37) % 9000), 'a' + (n % 26));
          const std::string line = writer + "/" + std::to_string(t) + "/" + std::to_string(n) +
                                   "/" + std::to_string(body.size()) + "/" + body + "\n";
          if (!AppendJournalLine(folder(), line).Done())
            std::abort();
        }
      });
    }
    for (std::thread& thread : threads)
      thread.join();
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    write("child");
    ::_exit(0);
  }
  write("parent");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::map<std::string, int> seen;
  for (const std::string& line : LinesOf(Read(current()))) {
    std::istringstream fields(line);
    std::string writer, thread, number, size, body;
    std::getline(fields, writer, '/');
    std::getline(fields, thread, '/');
    std::getline(fields, number, '/');
    std::getline(fields, size, '/');
    std::getline(fields, body);
    ASSERT_EQ(std::to_string(body.size()), size) << "a torn line from " << writer;
    ASSERT_EQ(body.find_first_not_of(body.empty() ? 'a' : body.front()), std::string::npos);
    ++seen[writer + "/" + thread + "/" + number];
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * kThreads * kLines));
  for (const auto& [line, times] : seen)
    EXPECT_EQ(times, 1) << line;
}

TEST_F(JournalFile, AFolderOrAFifoAtTheFileIsRefusedWithoutWaiting) {
  fs::create_directories(current());
  const JournalWrite onFolder = AppendJournalLine(folder(), "{}\n");
  EXPECT_EQ(onFolder.problem.rfind(current().string() + ": ", 0), 0u) << onFolder.problem;
  EXPECT_FALSE(ReadJournal(folder()).Done());

  fs::remove(current());
  ASSERT_EQ(::mkfifo(current().c_str(), 0600), 0);
  const JournalWrite onFifo = AppendJournalLine(folder(), "{}\n");
  EXPECT_EQ(onFifo.problem, current().string() + ": not a plain file");
}

TEST_F(JournalFile, NothingJournaledReadsAsEmpty) {
  const JournalText read = ReadJournal(folder());
  EXPECT_TRUE(read.Done());
  EXPECT_EQ(read.text, "");
}

TEST(JournalFolder, LiesInTheStateHomeOrBelowTheHomeFolder) {
  const ScopedVariable home("HOME", "/home/tech");
  {
    const ScopedVariable state("XDG_STATE_HOME", "/var/state-of-tech");
    EXPECT_EQ(DefaultJournalFolder(), fs::path("/var/state-of-tech/korvel-tools"));
  }
  for (const std::optional<std::string>& ignored :
       {std::optional<std::string>(), std::optional<std::string>("relative/state"),
        std::optional<std::string>("")}) {
    const ScopedVariable state("XDG_STATE_HOME", ignored);
    EXPECT_EQ(DefaultJournalFolder(), fs::path("/home/tech/.local/state/korvel-tools"));
  }
}

struct ZoneCase {
  const char* name;
  const char* zone;  // POSIX TZ rule
  const char* expected;
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << c.name;
}

class LocalTime : public testing::TestWithParam<ZoneCase> {
 protected:
  // The zone of the process again for whatever runs next.
  void TearDown() override { ::tzset(); }
};

TEST_P(LocalTime, IsWrittenWithMillisecondsAndItsOffset) {
  const ScopedVariable zone("TZ", std::string(GetParam().zone));
  ::tzset();
  using namespace std::chrono;
  const sys_days day = 2026y / 12 / 17;
  const system_clock::time_point when = day + 7h + 1min + 2s + 123ms;
  EXPECT_EQ(LocalTimestamp(when), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTime,
    testing::Values(
        ZoneCase{.name = "Utc", .zone = "UTC0", .expected = "2026-12-17T07:01:02.123+00:00"},
        ZoneCase{.name = "EastOfUtc", .zone = "CET-1", .expected = "2026-12-17T08:01:02.123+01:00"},
        ZoneCase{.name = "WestByHalfHours",
                 .zone = "NST3:30",
                 .expected = "2026-12-17T03:31:02.123-03:30"},
        ZoneCase{.name = "IntoTheNextDay",
                 .zone = "NZST-13",
                 .expected = "2026-12-17T20:01:02.123+13:00"}),
    [](const testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel

// The journal's files on the platform alone: the move to the older file at the size bound,
// writers in several threads and processes at once with every line whole, the lines read back
// in bounded memory from either end, files that are no plain files and symbolic links, where
// the folder lies, and the local time with its offset.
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
#include "tests/support/journal_text.h"
#include "tests/support/problem_of.h"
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
  ASSERT_TRUE(AppendJournalLine(folder(), "{\"a\":1}\n").has_value());
  ASSERT_TRUE(AppendJournalLine(folder(), "{\"b\":2}\n").has_value());
  EXPECT_EQ(Read(current()), "{\"a\":1}\n{\"b\":2}\n");
  EXPECT_EQ(fs::status(current()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(test::ReadJournalText(folder()).text, "{\"a\":1}\n{\"b\":2}\n");
}

TEST_F(JournalFile, AtTheBoundTheFileMovesAsideReplacingAnOlderOne) {
  constexpr std::uint64_t kBound = 40;
  const std::string line(15, 'x');  // 16 bytes with its newline
  for (const char mark : {'1', '2', '3', '4', '5'})
    ASSERT_TRUE(AppendJournalLine(folder(), line + mark + "\n", kBound).has_value());
  // Two lines fit the bound, a third would pass it: 1 2 | 3 4 | 5, the first pair gone.
  EXPECT_EQ(Read(older()), line + "3\n" + line + "4\n");
  EXPECT_EQ(Read(current()), line + "5\n");
  EXPECT_EQ(test::ReadJournalText(folder()).text, line + "3\n" + line + "4\n" + line + "5\n");
}

TEST_F(JournalFile, ALineLongerThanTheBoundStillGoesInWhole) {
  const std::string line(100, 'y');
  ASSERT_TRUE(AppendJournalLine(folder(), line + "\n", 10).has_value());
  ASSERT_TRUE(AppendJournalLine(folder(), line + "\n", 10).has_value());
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
          if (!AppendJournalLine(folder(), line).has_value())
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
  EXPECT_EQ(test::ProblemOf(onFolder).rfind(current().string() + ": ", 0), 0u)
      << test::ProblemOf(onFolder);
  EXPECT_FALSE(test::ReadJournalText(folder()).Done());

  fs::remove(current());
  ASSERT_EQ(::mkfifo(current().c_str(), 0600), 0);
  const JournalWrite onFifo = AppendJournalLine(folder(), "{}\n");
  EXPECT_EQ(test::ProblemOf(onFifo), current().string() + ": a FIFO, not a regular file");
}

TEST_F(JournalFile, NothingJournaledReadsAsEmpty) {
  const test::JournalText read = test::ReadJournalText(folder());
  EXPECT_TRUE(read.Done());
  EXPECT_EQ(read.text, "");
}

// What the two files hold, and the lines a reader with a small bound gives back.
struct ReadCase {
  const char* name;
  std::string older = {};
  std::string current = {};
  std::vector<std::string> lines = {};
  std::size_t overlong = 0;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class JournalRead : public JournalFile, public testing::WithParamInterface<ReadCase> {};

constexpr std::size_t kSmallBound = 10;

TEST_P(JournalRead, GivesEachLineWholeAndPassesOverTheLongOnes) {
  const ReadCase& c = GetParam();
  fs::create_directories(folder());
  if (!c.older.empty())
    std::ofstream(older(), std::ios::binary) << c.older;
  std::ofstream(current(), std::ios::binary) << c.current;
  JournalReader reader(folder(), kSmallBound);
  std::vector<std::string> lines;
  while (const auto line = reader.Next())
    lines.emplace_back(*line);
  EXPECT_EQ(reader.problem(), "");
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(reader.overlong(), c.overlong);
}

INSTANTIATE_TEST_SUITE_P(
    Files, JournalRead,
    testing::Values(
        ReadCase{
            .name = "OlderFirst", .older = "a\nb\n", .current = "c\n", .lines = {"a", "b", "c"}},
        ReadCase{.name = "EachFileEndsItsLastLine",
                 .older = "a\nb",
                 .current = "c",
                 .lines = {"a", "b", "c"}},
        ReadCase{.name = "EmptyLinesAsThey Are", .current = "\n\na\n", .lines = {"", "", "a"}},
        ReadCase{.name = "ALineAtTheBoundIsKept",
                 .current = "0123456789\nx\n",
                 .lines = {"0123456789", "x"}},
        ReadCase{.name = "ALongerOneIsPassedOver",
                 .current = "a\n01234567890\nb\n",
                 .lines = {"a", "b"},
                 .overlong = 1},
        ReadCase{.name = "ALongLastLineWithoutNewline",
                 .older = "0123456789ABCDEF",
                 .current = "b\n",
                 .lines = {"b"},
                 .overlong = 1},
        ReadCase{.name = "ALineFarLongerThanAReadsChunk",
                 .current = "a\n" + std::string(200000, 'x') + "\nb\n",
                 .lines = {"a", "b"},
                 .overlong = 1}),
    [](const testing::TestParamInfo<ReadCase>& info) {
      std::string name = info.param.name;
      std::erase(name, ' ');
      return name;
    });

// The reader reads the files as they were when it opened them, and holds no lock meanwhile:
// a writer neither waits for it nor has its line (or a move to the older file) mixed in.
TEST_F(JournalFile, AReaderTakesTheFilesAsTheyWereAndKeepsNoWriterWaiting) {
  constexpr std::uint64_t kBound = 40;
  const std::string line(15, 'x');
  for (const char mark : {'1', '2', '3'})
    ASSERT_TRUE(AppendJournalLine(folder(), line + mark + "\n", kBound).has_value());
  JournalReader reader(folder());
  ASSERT_EQ(reader.Next(), line + "1");
  const auto start = std::chrono::steady_clock::now();
  for (const char mark : {'4', '5', '6'})
    ASSERT_TRUE(AppendJournalLine(folder(), line + mark + "\n", kBound).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, timing::kJournalLockWait);
  std::vector<std::string> rest;
  while (const auto next = reader.Next())
    rest.emplace_back(*next);
  EXPECT_EQ(rest, (std::vector<std::string>{line + "2", line + "3"}));
}

// The look for the newest line of a kind reads from the end back: across both files, across
// its chunks, passing over lines no writer of this tool makes.
TEST_F(JournalFile, ALookBackFindsTheNewestLineAndPassesOverOverlongOnes) {
  fs::create_directories(folder());
  const std::string filler(40000, 'f');  // lines that cross the chunks' edges
  std::ofstream(older(), std::ios::binary) << "scan 1\n" << filler << "\nscan 2\nother\n";
  std::ofstream(current(), std::ios::binary) << "other\n"
                                             << std::string(kJournalLineBound + 1, 's') << "\n"
                                             << filler << "\n";
  std::vector<std::string> seen;
  const std::string problem = FindJournalLineBackward(folder(), [&](std::string_view line) {
    seen.emplace_back(line.substr(0, 8));
    return line.starts_with("scan");
  });
  EXPECT_EQ(problem, "");
  EXPECT_EQ(seen, (std::vector<std::string>{"ffffffff", "other", "other", "scan 2"}));

  seen.clear();
  FindJournalLineBackward(folder(), [&](std::string_view line) {
    seen.emplace_back(line.substr(0, 8));
    return false;
  });
  EXPECT_EQ(seen.back(), "scan 1");
  EXPECT_EQ(seen.size(), 6u);
}

// A symbolic link at the journal, its lock or its older file, as the settings file takes one:
// followed only to a plain file of this user; nothing else is written, read or made.
struct LinkCase {
  const char* name;
  const char* at;       // which of the journal's names is the link
  const char* leadsTo;  // "own", "nothing", "fifo", "other user's"
  bool written;         // the line goes in (through the link)
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}

class JournalLinks : public JournalFile, public testing::WithParamInterface<LinkCase> {};

TEST_P(JournalLinks, AreFollowedOnlyToAPlainFileOfThisUser) {
  const LinkCase& c = GetParam();
  const std::string leads = c.leadsTo;
  if (leads == "other user's" && ::geteuid() != 0)
    GTEST_SKIP() << "only root can give a file to another user";
  fs::create_directories(folder());
  const fs::path target = dir_.path() / "target";
  if (leads == "own" || leads == "other user's")
    std::ofstream(target, std::ios::binary) << "kept\n";
  if (leads == "other user's") {
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  }
  if (leads == "fifo") {
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
  }
  const std::string at = c.at;
  if (at == kOlderJournalFileName)  // full, so the next line moves it aside
    std::ofstream(current(), std::ios::binary) << std::string(50, 'x') << "\n";
  fs::create_symlink(target, folder() / at);

  const JournalWrite write = AppendJournalLine(folder(), "{}\n", 40);
  EXPECT_EQ(write.has_value(), c.written) << test::ProblemOf(write);
  if (!c.written) {
    EXPECT_EQ(test::ProblemOf(write).rfind((folder() / at).string() + ": ", 0), 0u)
        << test::ProblemOf(write);
  }
  if (leads == "nothing") {
    EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "a dangling link made its target";
  }
  if (leads == "other user's") {
    EXPECT_EQ(Read(target), "kept\n");
  }
  if (at == kJournalFileName && leads == "own") {
    EXPECT_EQ(Read(target), "kept\n{}\n");
  }
  if (at == kJournalFileName) {
    const test::JournalText read = test::ReadJournalText(folder());
    EXPECT_EQ(read.Done(), c.written) << read.problem;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, JournalLinks,
    testing::Values(
        LinkCase{
            .name = "JournalToOwnFile", .at = kJournalFileName, .leadsTo = "own", .written = true},
        LinkCase{.name = "JournalToNothing",
                 .at = kJournalFileName,
                 .leadsTo = "nothing",
                 .written = false},
        LinkCase{
            .name = "JournalToFifo", .at = kJournalFileName, .leadsTo = "fifo", .written = false},
        LinkCase{.name = "JournalToAnotherUsersFile",
                 .at = kJournalFileName,
                 .leadsTo = "other user's",
                 .written = false},
        LinkCase{
            .name = "LockToOwnFile", .at = kJournalLockName, .leadsTo = "own", .written = false},
        LinkCase{.name = "LockToNothing",
                 .at = kJournalLockName,
                 .leadsTo = "nothing",
                 .written = false},
        LinkCase{.name = "OlderToAnotherUsersFile",
                 .at = kOlderJournalFileName,
                 .leadsTo = "other user's",
                 .written = false},
        LinkCase{.name = "OlderToNothing",
                 .at = kOlderJournalFileName,
                 .leadsTo = "nothing",
                 .written = false}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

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

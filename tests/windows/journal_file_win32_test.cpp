// The journal's files on Windows: the user's local application data, whole lines from
// writers in several threads, each with its own handle, and the move at the size bound.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/journal_file.h"
#include "tests/support/journal_text.h"
#include "tests/support/problem_of.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps Windows from turning CR LF into LF, so a wrong line ending would show. A
// missing file reads as an empty string and fails the comparison.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class JournalFileWin32 : public testing::Test {
 protected:
  // The fixture does not create this folder, so in the tests that append straight away
  // AppendJournalLine has to make it.
  fs::path folder() const { return dir_.path() / "KORVEL Tools"; }

  test::TempDir dir_;
};

TEST(JournalFolderWin32, LiesInTheUsersLocalApplicationData) {
  const fs::path folder = DefaultJournalFolder();
  EXPECT_EQ(folder.filename(), "KORVEL Tools");
  EXPECT_EQ(folder.parent_path().filename(), "VORDA");
  EXPECT_TRUE(folder.is_absolute()) << folder.string();
  wchar_t local[MAX_PATH];
  // The call returns 0 when the variable is not set and the needed size when the buffer is too
  // small. Only a length between the two means that the buffer holds the path.
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    // Compares the directories themselves, so a different spelling of the same path still matches.
    EXPECT_TRUE(fs::equivalent(folder.parent_path().parent_path(), fs::path(local)));
  }
}

TEST_F(JournalFileWin32, AtTheBoundTheFileMovesAsideReplacingAnOlderOne) {
  constexpr std::uint64_t kBound = 40;
  const std::string line(15, 'x');  // 16 bytes with its newline
  for (const char mark : {'1', '2', '3', '4', '5'})
    ASSERT_TRUE(AppendJournalLine(folder(), line + mark + "\n", kBound).has_value());
  EXPECT_EQ(Read(folder() / kOlderJournalFileName), line + "3\n" + line + "4\n");
  EXPECT_EQ(Read(folder() / kJournalFileName), line + "5\n");
  EXPECT_EQ(test::ReadJournalText(folder()).text, line + "3\n" + line + "4\n" + line + "5\n");
}

TEST_F(JournalFileWin32, WritersInSeveralThreadsNeverMixTheirLines) {
  constexpr int kThreads = 4;
  constexpr int kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int n = 0; n < kLines; ++n) {
        // Lengths run from 0 to 99 * 37 = 3663, so short and long writes meet. Thread 2 at n = 3
        // writes "2/3/" and 111 times 'd'.
        const std::string body(static_cast<std::size_t>((n * 37) % 5000), 'a' + (n % 26));
        const std::string line = std::to_string(t) + "/" + std::to_string(n) + "/" + body + "\n";
        // An ASSERT here would only leave the lambda, so a failed append ends the whole program.
        if (!AppendJournalLine(folder(), line).has_value())
          std::abort();
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();

  std::set<std::string> seen;
  std::istringstream lines(test::ReadJournalText(folder()).text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find('/');
    // If the first slash is missing, first + 1 wraps to 0 and this search finds nothing either, so
    // one check covers both.
    const std::size_t second = line.find('/', first + 1);
    ASSERT_NE(second, std::string::npos) << line.substr(0, 40);
    const int n = std::stoi(line.substr(first + 1, second - first - 1));
    const std::string body = line.substr(second + 1);
    // The body is worked out again from n, so bytes from another writer or a cut line show up.
    ASSERT_EQ(body, std::string(static_cast<std::size_t>((n * 37) % 5000), 'a' + (n % 26)))
        << "a torn line: " << line.substr(0, second);
    EXPECT_TRUE(seen.insert(line.substr(0, second)).second) << line.substr(0, second);
  }
  // All 400 lines must still be there, about 730 KB in total, so this also needs a default bound
  // that drops none of them.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

// A symbolic link at the journal or its lock is refused, never followed: a link to nothing
// never makes its target, and no line goes to another file.
TEST_F(JournalFileWin32, ASymbolicLinkAtTheJournalOrItsLockIsRefused) {
  const fs::path target = dir_.path() / "target";
  for (const char* name : {kJournalFileName, kJournalLockName}) {
    SCOPED_TRACE(name);
    // Each name starts with an empty folder, so the link from the first round cannot cause the
    // refusal in the second.
    fs::remove_all(folder());
    fs::create_directories(folder());
    // The target is never created, so the link points at nothing. Both attribute checks below are
    // needed: INVALID_FILE_ATTRIBUTES has every bit set and would pass the reparse point test by
    // itself.
    const fs::path link = folder() / name;
    // Wine 8 says it made the link and makes nothing.
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) ||
        (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
        GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
      GTEST_SKIP() << "no symbolic links here";
    const JournalWrite write = AppendJournalLine(folder(), "{}\n");
    EXPECT_FALSE(write.has_value());
    EXPECT_NE(test::ProblemOf(write).find("a symbolic link"), std::string::npos)
        << test::ProblemOf(write);
    // symlink_status does not follow links, so anything at all made at the target's path would be
    // seen.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  }
}

TEST_F(JournalFileWin32, AFolderAtTheFileIsRefused) {
  // A directory takes the journal's own name, so the file cannot be opened for writing or reading.
  fs::create_directories(folder() / kJournalFileName);
  const JournalWrite write = AppendJournalLine(folder(), "{}\n");
  EXPECT_FALSE(write.has_value());
  EXPECT_FALSE(test::ReadJournalText(folder()).Done());
}

}  // namespace
}  // namespace korvel

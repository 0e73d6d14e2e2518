// The registry file keeps the user's data whatever happens: damaged files,
// files and folders the user may not touch, failed writes, two writers at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <set>
#include <vector>

#include "platform/detail/registry/reg_file.h"
#include "platform/registry.h"
#include "tests/registry_test_support.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RegText;
using testing::RunUnprivileged;
using testing::TempFolder;
using testing::WriteBytes;

constexpr const char* kToolsPath = "\\Software\\VORDA\\KORVEL_Tools";
// The same key as kToolsPath, with the root key spelled out as the document functions expect it.
// The accessor takes the root separately through SetRootKey.
constexpr std::string_view kToolsKey = "HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools";
const std::string kToolsSection = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools]\n";

// A file with more in it than the tool itself ever writes.
const std::string kRichFile = RegText(
    "; written by hand\n" + kToolsSection +
    "@=\"default\"\n\"ScanCommNo\"=dword:00000003\n\"Unknown\"=hex(1234):01,02\n"
    "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n\"COM3\"=\"/dev/serial/by-id/x\"\n"
    "\"COM4\"=\"\"\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Blob\"=hex:de,ad,be,ef\n");

// Every helper here opens its own accessor, so a result reflects what is in the file and not what
// an earlier accessor may still hold in memory.
class RegistrySafety : public ::testing::Test {
 protected:
  // Writes one value through a fresh accessor; whether it went through.
  bool TryWrite(const std::string& name, std::int32_t value) {
    Registry registry(file_, RegistryAccess::ReadWrite);
    registry.SetRootKey(RootKey::LocalMachine);
    // OpenKey may create the key here. If it fails, the write is not attempted and the result is
    // false, so callers can't tell the two failures apart.
    return registry.OpenKey(kToolsPath, true) && registry.WriteInteger(name, value);
  }

  // The value as a reading accessor sees it; nullopt when it is not there.
  std::optional<std::int32_t> TryRead(const std::string& name) {
    Registry registry(file_, RegistryAccess::Read);
    registry.SetRootKey(RootKey::LocalMachine);
    // A file that can't be read, a missing key and a missing value all end up as nullopt. So does
    // a value ReadInteger refuses, further down.
    if (!registry.OpenKey(kToolsPath, false) || !registry.ValueExists(name)) {
      return std::nullopt;
    }
    const RegistryResult<std::int32_t> value = registry.ReadInteger(name);
    return value ? std::optional<std::int32_t>(*value) : std::nullopt;
  }

  // Tests compare the whole set of names, which also reveals temporary files, lock files or backup
  // copies left beside the registry file. Subfolders are not entered.
  std::set<std::string> FolderEntries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(file_.parent_path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Must stay declared before file_, whose initializer uses it; members are initialized in order
  // of declaration.
  TempFolder folder_;
  fs::path file_ = folder_.path() / "VORDA" / "KORVEL_Tools.reg";
};

TEST_F(RegistrySafety, EveryOtherKeyAndValueSurvivesAWrite) {
  WriteBytes(file_, kRichFile);
  ASSERT_TRUE(TryWrite("ScanBaudRateNo", 7));
  // The expected state is the original document with the one value added. Comparing parsed
  // documents leaves the layout of the written text open while still covering the other keys and
  // values.
  std::optional<RegDocument> expected = ParseRegFile(kRichFile);
  ASSERT_TRUE(expected);
  SetValue(expected->AddKey(kToolsKey),
           {"ScanBaudRateNo", REG_DWORD, std::string("\x07\0\0\0", 4)});
  EXPECT_EQ(ParseRegFile(ReadBytes(file_)), expected);
  // The lock file stays behind after a successful write, but no temporary file may.
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"KORVEL_Tools.reg", "KORVEL_Tools.reg.lock"}));
}

TEST_F(RegistrySafety, AWriteKeepsTheFileModeAndALinkedFileStaysLinked) {
  const fs::path real = folder_.path() / "dotfiles" / "korvel.reg";
  WriteBytes(real, kRichFile);
  // Mode 0600, narrower than a new file usually gets, so a rewrite that did not carry the mode
  // over would show.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(file_.parent_path());
  fs::create_symlink(real, file_);
  ASSERT_TRUE(TryWrite("ScanBaudRateNo", 7));
  // Putting a new file at the link's own path would replace the link and leave the real file with
  // its old contents.
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(TryRead("ScanBaudRateNo"), 7);
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

struct DamageCase {
  std::string label;
  std::string bytes;
};

// Prints the label alone; one of the cases holds more than kMaxRegFileBytes bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.label;
}

// The parameter comes in through WithParamInterface because RegistrySafety already derives from
// Test, and TestWithParam would bring in a second Test base.
class DamagedFile : public RegistrySafety, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, ReadsAsAbsentSaysWhyAndIsNeverReplaced) {
  WriteBytes(file_, GetParam().bytes);
  EXPECT_EQ(TryRead("ScanCommNo"), std::nullopt);
  Registry reader(file_, RegistryAccess::Read);
  reader.SetRootKey(RootKey::LocalMachine);
  const RegistryResult<void> opened = reader.OpenKey(kToolsPath, false);
  ASSERT_FALSE(opened);
  // The message must start with the path, so that whoever reads it knows which file is damaged.
  EXPECT_TRUE(opened.error().problem.starts_with(file_.string() + ": ")) << opened.error().problem;

  EXPECT_FALSE(TryWrite("ScanCommNo", 9));
  // Compared inside EXPECT_TRUE so that a failure does not print both contents, which are huge in
  // the TooLarge case.
  EXPECT_TRUE(ReadBytes(file_) == GetParam().bytes);
  // Not even a lock file is left, unlike after a write that succeeds.
  EXPECT_EQ(FolderEntries(), std::set<std::string>{"KORVEL_Tools.reg"});
}

// Truncated cuts kRichFile just after "01," and adds a backslash and a line end, so the hex value
// promises a continuation that never comes. TooLarge starts with readable settings and adds a run
// of semicolons as long as the whole limit, so it is the size that rules it out. NoHeader has
// valid lines but is not passed through RegText.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFile,
    ::testing::Values(
        DamageCase{"BinaryJunk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        DamageCase{"Truncated", kRichFile.substr(0, kRichFile.find("01,02") + 3) + "\\\n"},
        DamageCase{"NoHeader", kToolsSection + "\"ScanCommNo\"=dword:00000003\n"},
        DamageCase{"TooLarge", RegText(kToolsSection + "\"ScanCommNo\"=dword:00000003\n") +
                                   std::string(kMaxRegFileBytes, ';')}),
    [](const auto& info) { return info.param.label; });

// A file made empty (by `touch`, say) holds nothing a save could lose: it takes one.
TEST_F(RegistrySafety, AnEmptyFileIsNoSettingsAndTakesASave) {
  WriteBytes(file_, "");
  EXPECT_EQ(TryRead("ScanCommNo"), std::nullopt);
  EXPECT_TRUE(TryWrite("ScanCommNo", 9));
  EXPECT_NE(ReadBytes(file_).find("\"ScanCommNo\"=dword:00000009"), std::string::npos);
}

TEST_F(RegistrySafety, AFolderInPlaceOfTheFileReadsAsAbsentAndIsNeverReplaced) {
  fs::create_directories(file_);
  // A file inside lets the test see afterwards that the folder was neither emptied nor swapped for
  // something else.
  WriteBytes(file_ / "inside", "keep");
  EXPECT_EQ(TryRead("ScanCommNo"), std::nullopt);
  EXPECT_FALSE(TryWrite("ScanCommNo", 1));
  EXPECT_EQ(ReadBytes(file_ / "inside"), "keep");
}

TEST_F(RegistrySafety, AFifoInPlaceOfTheFileDoesNotHang) {
  fs::create_directories(file_.parent_path());
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  // Nothing ever opens the other end of the FIFO, so an ordinary blocking open would wait forever.
  // Both calls have to return with a plain failure.
  EXPECT_EQ(TryRead("ScanCommNo"), std::nullopt);
  EXPECT_FALSE(TryWrite("ScanCommNo", 1));
}

TEST_F(RegistrySafety, AValueTooLargeForTheFileFailsAndLeavesItIntact) {
  WriteBytes(file_, kRichFile);
  Registry registry(file_, RegistryAccess::ReadWrite);
  registry.SetRootKey(RootKey::LocalMachine);
  ASSERT_TRUE(registry.OpenKey(kToolsPath, false));
  // The text alone is as long as the limit, so with its name, its quotes and the other lines it
  // can't fit.
  EXPECT_FALSE(registry.WriteString("Huge", std::string(kMaxRegFileBytes, 'x')));
  // Small enough alone, too large with the rest of the file: refused before anything is replaced.
  EXPECT_FALSE(registry.WriteString("Large", std::string(kMaxRegFileBytes - 16, 'x')));
  EXPECT_EQ(ReadBytes(file_), kRichFile);
}

TEST_F(RegistrySafety, AWriteFailsWhileAnotherWriterHoldsTheLock) {
  WriteBytes(file_, kRichFile);
  // The lock file sits beside the registry file under the same name plus ".lock". No write has run
  // yet, so it is created here.
  const int lock = ::open((file_.string() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);  // a separate open file: conflicts even in this process
  // The write must give up and not wait without end: the lock is held by this same thread, which
  // could then never release it.
  EXPECT_FALSE(TryWrite("ScanCommNo", 1));
  ::close(lock);
  EXPECT_EQ(ReadBytes(file_), kRichFile);
  // Closing the descriptor released the lock, so the same write now succeeds although the lock
  // file still exists.
  EXPECT_TRUE(TryWrite("ScanCommNo", 1));
}

// Child exit codes of the permission tests.
enum ChildResult {
  kOk = 0,
  // These codes travel through the same int as testing::kNotRestricted and
  // testing::kCannotDropPrivileges, so they must differ from both.
  kReadFailed = 10,
  kWriteWentThrough = 11,
  kNotAbsent = 12,
  kFullAccessGranted = 13
};

TEST_F(RegistrySafety, AFileTheUserMayNotWriteReadsAndRefusesWrites) {
  WriteBytes(file_, kRichFile);
  // The file becomes read-only for everyone, and so does the folder below, which rules out
  // creating a lock or a temporary file beside it. The file has to be written before this.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
  // The body reports through its return code, because a failed expectation in a child process
  // would not count in this one.
  const int code = RunUnprivileged([this] {
    // Some systems don't enforce the mode bits. If the folder is still writable here, the test
    // would prove nothing, so it is skipped.
    if (::access(file_.parent_path().c_str(), W_OK) == 0) {
      return testing::kNotRestricted;
    }
    if (TryRead("ScanCommNo") != 3) {
      return static_cast<int>(kReadFailed);
    }
    Registry full(file_, RegistryAccess::ReadWrite);
    full.SetRootKey(RootKey::LocalMachine);
    // Asking for write access to an existing key must already fail on opening, even with nothing
    // to create, and not first at a later write.
    if (full.OpenKey(kToolsPath, false)) {
      return static_cast<int>(kFullAccessGranted);
    }
    return TryWrite("ScanCommNo", 4) ? static_cast<int>(kWriteWentThrough) : static_cast<int>(kOk);
  });
  if (code == testing::kCannotDropPrivileges || code == testing::kNotRestricted) {
    GTEST_SKIP() << "file permissions do not bind here";
  }
  EXPECT_EQ(code, kOk);
  EXPECT_EQ(ReadBytes(file_), kRichFile);
  EXPECT_EQ(FolderEntries(), std::set<std::string>{"KORVEL_Tools.reg"});
}

TEST_F(RegistrySafety, AFileTheUserMayNotReadIsAbsentAndNeverReplaced) {
  WriteBytes(file_, kRichFile);
  // Mode 0200: the unprivileged child can't read the file, yet the open folder below would let it
  // rename a new one into place. The refusal must therefore come from the code and not from the
  // file system.
  fs::permissions(file_, fs::perms::owner_write);
  fs::permissions(file_.parent_path(), fs::perms::all);  // writing beside it is allowed
  const int code = RunUnprivileged([this] {
    if (::access(file_.c_str(), R_OK) == 0) {
      return testing::kNotRestricted;
    }
    if (TryRead("ScanCommNo")) {
      return static_cast<int>(kNotAbsent);
    }
    return TryWrite("ScanCommNo", 4) ? static_cast<int>(kWriteWentThrough) : static_cast<int>(kOk);
  });
  if (code == testing::kCannotDropPrivileges || code == testing::kNotRestricted) {
    GTEST_SKIP() << "file permissions do not bind here";
  }
  EXPECT_EQ(code, kOk);
  EXPECT_EQ(ReadBytes(file_), kRichFile);
  // The unreadable file must not be set aside under another name either.
  EXPECT_FALSE(fs::exists(file_.string() + ".bad"));
}

TEST_F(RegistrySafety, TwoProcessesWritingAtOnceLoseNothing) {
  WriteBytes(file_, kRichFile);
  constexpr int kWriters = 3;
  constexpr int kValuesEach = 25;
  // The pipe is a starting gate. The children block reading it until all copies of the write end
  // are closed, which makes their writes overlap. Each child closes its own copy first, or it
  // would wait for itself.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(start[1]);
      char go = 0;
      // read returns 0 at end of file, which comes once the parent has closed its write end too.
      // Any other result counts as a failure and skips the loop.
      const bool released = ::read(start[0], &go, 1) == 0;  // all start when the pipe closes
      bool ok = released;
      for (int k = 0; k < kValuesEach && ok; ++k) {
        // Every value goes through a fresh accessor, so each one is a full round of locking,
        // reading and replacing. Number and name identify the writer: W2_24 holds 2024.
        ok = TryWrite("W" + std::to_string(w) + "_" + std::to_string(k), w * 1000 + k);
      }
      ::_exit(ok ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    writers.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that crashed or had a write refused is caught here, before missing values are looked
    // for.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kValuesEach; ++k) {
      // All 75 values must be present. A writer that saved from an outdated copy of the file would
      // have dropped values another had just added.
      EXPECT_EQ(TryRead("W" + std::to_string(w) + "_" + std::to_string(k)), w * 1000 + k);
    }
  }
  EXPECT_EQ(TryRead("ScanCommNo"), 3);
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"KORVEL_Tools.reg", "KORVEL_Tools.reg.lock"}));
}

}  // namespace
}  // namespace korvel

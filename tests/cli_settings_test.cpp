// korvel-cli over a settings file it cannot save or read: the command still succeeds
// (status 0), a warning on standard error names the file and the cause, the JSON result
// says "saved": false, the file is left byte for byte, and nothing hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using test::CliResult;

constexpr std::int32_t kPort = 4;
// Far beyond a scan of four ports; a blocked open of the lock would never end.
constexpr auto kNoHang = 10s;
// The number in this text has to match kPort. The JSON output carries the same text, so one search
// serves both forms.
constexpr char kFound[] = "Get Module Info Ok. (COM : #4)";

// What stands in the way of the scan's save.
enum class Trouble {
  // The save uses two files beside the settings file, named with ".lock" and ".tmp" added. The
  // troubles put something other than a regular file at one of those names, or turn the settings
  // file itself into a link.
  None,
  FifoAtTheLock,
  FolderAtTheLock,
  LinkAtTheTemporaryFile,
  LinkToOwnFile,
  LinkToAnotherUsersFile
};

struct SaveCase {
  const char* name;
  Trouble trouble;
  Texts arguments;
  // After "<settings file>": the cause in the warning; "" when the save goes through.
  // {target} stands for the file a link leads to.
  const char* cause;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

class CliSettings : public ::testing::Test {
 protected:
  // The file maps the port to the module but remembers no scan, so a scan that finds the module
  // has something new to save.
  void SetUp() override {
    module_ = sim::ModuleSimulator::Start();
    ASSERT_TRUE(module_);
    test::WriteRegistryFile(file(), {{kPort, module_->DevicePath()}}, std::nullopt);
  }
  fs::path file() const { return home_.path() / "VORDA" / "KORVEL_Tools.reg"; }
  // Outside the settings folder, and created only for the two link troubles.
  fs::path target() const { return home_.path() / "dotfiles" / "korvel.reg"; }
  // Puts `trouble` in place.
  bool Make(Trouble trouble) const;
  std::string Stored() const { return test::FileBytes(file()); }

  test::TempDir home_;
  std::unique_ptr<sim::ModuleSimulator> module_;
};

// Returns false when the obstacle could not be put in place, so that a case does not go on to test
// an ordinary save by mistake.
bool CliSettings::Make(Trouble trouble) const {
  const std::string lock = file().string() + ".lock";
  switch (trouble) {
    case Trouble::None:
      return true;
    case Trouble::FifoAtTheLock:
      // Opening a FIFO can block until another process opens its other end, which is the hang that
      // kNoHang guards against.
      return ::mkfifo(lock.c_str(), 0600) == 0;
    case Trouble::FolderAtTheLock:
      return fs::create_directory(lock);
    case Trouble::LinkAtTheTemporaryFile:
      // A save that followed this link would write into /dev/null and lose the settings without
      // any error.
      return ::symlink("/dev/null", (file().string() + ".tmp").c_str()) == 0;
    case Trouble::LinkToOwnFile:
    case Trouble::LinkToAnotherUsersFile:
      // The order matters: the folder must exist before the file can move into it, and the file
      // must have moved before a link can take its name. The contents stay the same, so only the
      // link is new to the program. For the user's own file the test stops there and chown is not
      // called.
      fs::create_directories(target().parent_path());
      fs::rename(file(), target());
      fs::create_symlink(target(), file());
      return trouble == Trouble::LinkToOwnFile || ::chown(target().c_str(), 65534, 65534) == 0;
  }
  return false;
}

class CliSaveCases : public CliSettings, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(CliSaveCases, SucceedWithTheSaveSaidAndTheFileLeftWhenItFails) {
  const SaveCase& c = GetParam();
  // Checked before Make, because chown to another user would fail without root and the case would
  // count as failed instead of skipped.
  if (c.trouble == Trouble::LinkToAnotherUsersFile && ::geteuid() != 0)
    GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_TRUE(Make(c.trouble));
  // Read after Make, so that for the link troubles it is the content reached through the link.
  const std::string before = Stored();
  std::string cause = c.cause;
  // The 8 is the length of "{target}". The real path is known only once the temporary folder
  // exists, so the case table cannot hold it.
  if (const auto at = cause.find("{target}"); at != std::string::npos)
    cause.replace(at, 8, target().string());
  // Relies on each case having at least one argument and on --json coming first when it is used.
  const bool json = c.arguments.front() == "--json";

  const CliResult result = test::RunCli(c.arguments, home_.path());

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_LT(result.took, kNoHang);
  EXPECT_NE(result.out.find(kFound), std::string::npos) << result.out;
  // When the save goes through, standard error is empty and the file must have changed. Only JSON
  // has a "saved" member, so the text form just looks for kFound again.
  if (cause.empty()) {
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(json ? R"("saved":true,)" : kFound), std::string::npos);
    EXPECT_NE(Stored(), before);
    return;
  }
  // The whole of standard error is compared, so a second warning or any further message fails the
  // case. The cause follows the path directly: ".lock: a FIFO, not a regular file" completes the
  // name of the lock file, while a cause that starts with ": " is about the settings file itself.
  EXPECT_EQ(result.err,
            "korvel-cli: warning: the settings were not saved: " + file().string() + cause + "\n");
  EXPECT_NE(result.out.find(json ? R"("saved":false,)" : kFound), std::string::npos);
  EXPECT_TRUE(Stored() == before);
}

// The FIFO at the lock is run in JSON and in text to show that the warning is the same in both. A
// link to the user's own file is followed and saved through; it is the other owner that makes the
// save fail.
INSTANTIATE_TEST_SUITE_P(
    Saves, CliSaveCases,
    ::testing::Values(SaveCase{.name = "Saved",
                               .trouble = Trouble::None,
                               .arguments = {"--json", "scan"},
                               .cause = ""},
                      SaveCase{.name = "SavedThroughALinkToTheUsersOwnFile",
                               .trouble = Trouble::LinkToOwnFile,
                               .arguments = {"--json", "scan"},
                               .cause = ""},
                      SaveCase{.name = "FifoAtTheLock",
                               .trouble = Trouble::FifoAtTheLock,
                               .arguments = {"--json", "scan"},
                               .cause = ".lock: a FIFO, not a regular file"},
                      SaveCase{.name = "FifoAtTheLockInText",
                               .trouble = Trouble::FifoAtTheLock,
                               .arguments = {"scan"},
                               .cause = ".lock: a FIFO, not a regular file"},
                      SaveCase{.name = "FolderAtTheLock",
                               .trouble = Trouble::FolderAtTheLock,
                               .arguments = {"--json", "scan"},
                               .cause = ".lock: a folder, not a regular file"},
                      SaveCase{.name = "LinkAtTheTemporaryFile",
                               .trouble = Trouble::LinkAtTheTemporaryFile,
                               .arguments = {"--json", "scan"},
                               .cause = ".tmp: a symbolic link, not a regular file"},
                      SaveCase{.name = "LinkToAnotherUsersFile",
                               .trouble = Trouble::LinkToAnotherUsersFile,
                               .arguments = {"--json", "scan"},
                               .cause = ": a symbolic link to {target}, a file of another user"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliSettings, AScanAtTheRememberedPortSavesNothingAndSaysNothingOfSaving) {
  // Replaces the file from SetUp with one that already remembers the module's port, so the scan
  // finds nothing to change.
  test::WriteRegistryFile(file(), {{kPort, module_->DevicePath()}},
                          test::StoredScan{.ScanCommNo = kPort});
  const std::string before = Stored();
  const CliResult result = test::RunCli({"--json", "scan"}, home_.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find(kFound), std::string::npos) << result.out;
  // The member must be absent altogether: true would claim a save that did not happen, and false
  // would report a failure.
  EXPECT_EQ(result.out.find(R"("saved")"), std::string::npos) << result.out;
  EXPECT_TRUE(Stored() == before);
}

TEST_F(CliSettings, ADamagedFileIsSaidOnceAndLeftByteForByte) {
  // Cuts the file two characters into "COM4", so it ends in "CO", in the middle of an entry.
  const std::string damaged = Stored().substr(0, Stored().find("COM4") + 2);
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the command starts.
  std::ofstream(file(), std::ios::binary | std::ios::trunc) << damaged;
  // Port, device and setting are all given as arguments, so the command can reach the module
  // without anything from the damaged file.
  const CliResult result = test::RunCli({"--json", "info", "--port", "4", "--device",
                                         module_->DevicePath(), "--setting", "19200,e,8,1"},
                                        home_.path());
  EXPECT_EQ(result.status, 0) << result.err;
  // Comparing all of standard error is what proves that the warning comes only once.
  EXPECT_EQ(result.err, "korvel-cli: warning: the settings were not read, the defaults stand: " +
                            file().string() + ": not a readable .reg file\n");
  EXPECT_EQ(result.out.find(R"("saved")"), std::string::npos) << result.out;
  EXPECT_TRUE(Stored() == damaged);
}

}  // namespace
}  // namespace korvel

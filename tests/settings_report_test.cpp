// Settings that were not read or not saved, as the Program tells them: the scan's save
// (made beside the scan, its result kept in what the scan did) and the language's go to the
// Program, which tells its reporter of what was not done. What the window shows stays
// as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "core/main_form.h"
#include "core/operations.h"
#include "core/settings.h"
#include "tests/registry_test_support.h"
#include "tests/support/fake_module_backend.h"
#include "tests/support/problem_of.h"
#include "tests/support/program_parts.h"
#include "tests/support/recording_controls.h"
#include "tests/support/virtual_clock.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// What a scan that finds the module on COM3 shows, whatever became of its save.
const Texts kScanMessages{"Scan Module (COM:1-16)....", "Scan COM : #1", "Scan COM : #2",
                          "Scan COM : #3", "Get Module Info Ok. (COM : #3)"};

// What stands in the settings' way before the program starts.
enum class Trouble { None, DamagedFile, FifoAtTheLock, LinkToNothing };

class SettingsReport : public ::testing::Test {
 protected:
  // The program over the temp folder's settings file, `trouble` put in place first;
  // `reporter` false leaves the Program its own reporter.
  Program& Start(Trouble trouble, bool reporter = true) {
    MakeTrouble(trouble);
    before_ = testing::ReadBytes(file());
    ProgramParts parts = test::TestParts(dir_, beeps_);
    ports_ = &test::UseFakePorts(parts);
    if (reporter)
      parts.settingsReporter = [this](const std::string& line) { warnings_.push_back(line); };
    program_ = std::make_unique<Program>(std::move(parts));
    program_->LoadSettings();
    form_ = std::make_unique<MainForm>(*program_, view_);
    return *program_;
  }
  void MakeTrouble(Trouble trouble) const {
    switch (trouble) {
      case Trouble::DamagedFile:
        testing::WriteBytes(file(), "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACH");
        break;
      case Trouble::FifoAtTheLock:
        ::mkfifo((file().string() + ".lock").c_str(), 0600);
        break;
      case Trouble::LinkToNothing:
        fs::create_symlink(dir_.path() / "gone.reg", file());
        break;
      case Trouble::None:
        break;
    }
  }
  // The window's scan, and what became of its save.
  std::optional<SettingsResult> Scan() {
    return test::RunClick(*form_, view_, Control::btnScan)->save;
  }
  // COM1 and COM2 silent, the module on COM3: the sweep finds it there and saves.
  std::optional<SettingsResult> ScanFindsTheModuleOn3() {
    ports_->AddSilentPort(1);
    ports_->AddSilentPort(2);
    ports_->AddModule(3);
    std::optional<SettingsResult> save = Scan();
    EXPECT_EQ(view_.messages, kScanMessages);
    EXPECT_EQ(view_.lamps, std::vector<Outcome>{Outcome::Success});
    EXPECT_TRUE(view_.errors.empty());
    return save;
  }
  fs::path file() const { return dir_.path() / "KORVEL_Tools.reg"; }

  test::TempDir dir_;
  std::shared_ptr<std::vector<test::ToneCall>> beeps_ =
      std::make_shared<std::vector<test::ToneCall>>();
  test::FakeModuleBackend* ports_ = nullptr;
  std::unique_ptr<Program> program_;
  test::RecordingControls view_;
  std::unique_ptr<MainForm> form_;
  Texts warnings_;
  std::string before_;
};

TEST_F(SettingsReport, AScanThatSavesKeepsItsResultAndTellsNothing) {
  Start(Trouble::None);
  const std::optional<SettingsResult> save = ScanFindsTheModuleOn3();
  ASSERT_TRUE(save.has_value());
  EXPECT_TRUE(save->has_value());
  EXPECT_EQ(warnings_, Texts{});
}

TEST_F(SettingsReport, AScanAtTheRememberedPortSavesNothingAndHasNoResult) {
  testing::WriteBytes(file(), testing::RegText("[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_"
                                               "Tools]\n\"ScanCommNo\"=dword:00000003\n"));
  Start(Trouble::None);
  ports_->AddModule(3);
  const std::optional<SettingsResult> save = Scan();
  EXPECT_EQ(view_.lamps, std::vector<Outcome>{Outcome::Success});
  EXPECT_FALSE(save.has_value());
  EXPECT_EQ(warnings_, Texts{});
}

struct TroubleCase {
  const char* name;
  Trouble trouble;
  const char* problem;  // after the settings file's path; {dir} for the temp folder's
  bool loadSaysIt;
};

void PrintTo(const TroubleCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsTrouble : public SettingsReport, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(SettingsTrouble, IsToldOnceForTheLoadAndOnceForEachSaveAndNeverShown) {
  const TroubleCase& c = GetParam();
  Program& program = Start(c.trouble);
  std::string problem = file().string() + c.problem;
  if (const std::size_t at = problem.find("{dir}"); at != std::string::npos)
    problem.replace(at, 5, dir_.path().string());
  Texts expected;
  if (c.loadSaysIt)
    expected.push_back(SettingsWarning(SettingsStep::Load, {problem}));
  EXPECT_EQ(warnings_, expected);

  const std::optional<SettingsResult> save = ScanFindsTheModuleOn3();
  expected.push_back(SettingsWarning(SettingsStep::Save, {problem}));
  EXPECT_EQ(warnings_, expected);
  ASSERT_TRUE(save.has_value());
  EXPECT_EQ(test::ProblemOf(*save), problem);
  EXPECT_EQ(program.ToolSettings.ScanCommNo, 3);  // the run goes on with the module found

  program.ToolSettings.LanguageFlag = "ChineseGB";
  program.SaveLanguageFlag();
  expected.push_back(SettingsWarning(SettingsStep::Save, {problem}));
  EXPECT_EQ(warnings_, expected);
  EXPECT_TRUE(testing::ReadBytes(file()) == before_);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SettingsTrouble,
    ::testing::Values(TroubleCase{.name = "DamagedFile",
                                  .trouble = Trouble::DamagedFile,
                                  .problem = ": not a readable .reg file",
                                  .loadSaysIt = true},
                      TroubleCase{.name = "FifoAtTheLock",
                                  .trouble = Trouble::FifoAtTheLock,
                                  .problem = ".lock: a FIFO, not a regular file",
                                  .loadSaysIt = false},
                      TroubleCase{.name = "LinkToNothing",
                                  .trouble = Trouble::LinkToNothing,
                                  .problem = ": a symbolic link to nothing ({dir}/gone.reg)",
                                  .loadSaysIt = true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsReport, TheWindowsOwnReporterWritesOneLineOnStandardError) {
  Program& program = Start(Trouble::FifoAtTheLock, false);
  ::testing::internal::CaptureStderr();
  program.SaveLanguageFlag();
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "korvel-tools: warning: the settings were not saved: " + file().string() +
                         ".lock: a FIFO, not a regular file\n");
}

}  // namespace
}  // namespace korvel

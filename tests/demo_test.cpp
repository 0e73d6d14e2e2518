// scripts/demo.sh as run.sh --demo runs it, with a probe in the tool's place that
// clicks through the window: the simulated module is found on COM3 and its card shows;
// the settings live in a folder of the demo's own, gone when it ends.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/probe_output.h"
#include "tests/support/ui_test_support.h"

namespace korvel {
namespace {

// Runs `command`, gives its stdout and exit status.
std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    out += buffer;
  status = ::pclose(pipe);
  return out;
}

TEST(Demo, FindsTheSimulatedModuleOnCom3AndShowsItsCardWithSettingsOfItsOwn) {
  test::TempDir tmp;
  std::ostringstream command;
  command << "cd '" << KORVEL_SOURCE_DIR << "' && TMPDIR='" << tmp.path().string()
          << "' DISPLAY=:0 QT_QPA_PLATFORM=offscreen KORVEL_DEMO_TOOL='" << KORVEL_DEMO_PROBE
          << "' timeout 60 scripts/demo.sh '" << KORVEL_BUILD_DIR << "'";
  int status = 0;
  const std::string out = RunCommand(command.str(), status);

  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_EQ(test::ProbeLine(out, "scan"), "Get Module Info Ok. (COM : #3)") << out;
  EXPECT_EQ(test::ProbeLine(out, "card"), "Card ID: 0A1B2C3D") << out;
  EXPECT_EQ(test::ProbeLine(out, "end"), "Read Card Ok") << out;
  const std::filesystem::path registry = test::ProbeLine(out, "registry");
  EXPECT_EQ(registry.parent_path().parent_path().parent_path(), tmp.path()) << out;
  // The simulator stopped and the folder went with it.
  EXPECT_FALSE(std::filesystem::exists(registry.parent_path().parent_path()));
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
    EXPECT_NE(entry.path().filename().string().rfind("korvel-demo.", 0), 0u) << entry.path();
}

}  // namespace
}  // namespace korvel

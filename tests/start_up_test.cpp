// korvel-tools started as a process where no window can open: one line on standard
// error and status 1, never an abort; its arguments never reach Qt.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/ui_test_support.h"
#include "ui/qt/display_check.h"

namespace korvel {
namespace {

struct Started {
  // Holds the raw wait status from pclose, not an exit code. It stays -1 when popen fails, and
  // WIFEXITED(-1) is false, so the test's first assertion catches that case too.
  int status = -1;
  std::string stderrText;
};

// Runs the tool under `environment` (shell assignments and unsets) with `arguments`.
Started RunTool(const std::string& environment, const std::string& arguments) {
  // The order of the redirections matters: standard error is first pointed at the pipe, then
  // standard output alone is sent to /dev/null. The other way round both would go to /dev/null and
  // nothing would be captured. `timeout` ends a tool that hangs with a status other than 1.
  const std::string command =
      "env " + environment + " timeout 60 '" + KORVEL_TOOL + "' " + arguments + " 2>&1 >/dev/null";
  Started started;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return started;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    started.stderrText += buffer;
  started.status = ::pclose(pipe);
  return started;
}

struct NoDisplayCase {
  const char* name;
  const char* environment;
  const char* arguments;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
  *os << c.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysSoInOneLineAndExitsWithOne) {
  test::TempDir home;
  // The case's own assignments come last, after the -u options, so "DISPLAY=:97" sets again what
  // was just unset.
  const std::string environment =
      "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME='" + home.path().string() +
      "' " + GetParam().environment;
  const Started started = RunTool(environment, GetParam().arguments);

  ASSERT_TRUE(WIFEXITED(started.status)) << "ended by a signal: " << started.stderrText;
  EXPECT_EQ(WEXITSTATUS(started.status), 1) << started.stderrText;
  EXPECT_EQ(started.stderrText.rfind("korvel-tools: no display: ", 0), 0u) << started.stderrText;
  // The first newline must be the last character, so there is exactly one line. Empty text would
  // pass here, since npos equals 0 - 1, but it fails the prefix check above.
  EXPECT_EQ(started.stderrText.find('\n'), started.stderrText.size() - 1) << started.stderrText;
  EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "nothing is saved";
}

INSTANTIATE_TEST_SUITE_P(
    Starts, NoDisplay,
    testing::Values(
        NoDisplayCase{.name = "NoDisplayVariable", .environment = "", .arguments = ""},
        NoDisplayCase{.name = "UnreachableDisplay", .environment = "DISPLAY=:97", .arguments = ""},
        // Qt's own options are not the tool's: they must not rescue the start.
        NoDisplayCase{.name = "PlatformOptionIgnored",
                      .environment = "QT_QPA_PLATFORM=none-such",
                      .arguments = "-platform offscreen"}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

TEST(NoDisplay, NamesAMissingDisplayVariable) {
  // The first held message wins, trimmed of its trailing space; a null display adds the remark in
  // brackets. Text is cut at its first newline, and the failure text counts only when no message
  // is held.
  const std::vector<DisplayCheck::Held> held = {
      {QtWarningMsg, "qt.qpa.xcb", "could not connect to display "},
      {QtWarningMsg, "qt.qpa.plugin", "Could not load the Qt platform plugin \"xcb\"\nmore"}};
  EXPECT_EQ(DisplayCheck::NoDisplayLine(held, "This application failed to start", nullptr),
            "korvel-tools: no display: could not connect to display (DISPLAY is not set)");
  EXPECT_EQ(DisplayCheck::NoDisplayLine({held[1]}, "", ":1"),
            "korvel-tools: no display: Could not load the Qt platform plugin \"xcb\"");
  EXPECT_EQ(DisplayCheck::NoDisplayLine({}, "Failed\nto start", ":1"),
            "korvel-tools: no display: Failed");
}

}  // namespace
}  // namespace korvel

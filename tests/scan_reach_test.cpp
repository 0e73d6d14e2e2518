// The scan over a chosen reach of ports, on the core alone: which ports it tries, in
// which order, what it keeps and what it saves. The full reach is the window's scan,
// covered in core_operations_test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/operation_texts.h"
#include "core/operations.h"
#include "core/settings.h"
#include "tests/support/fake_module_backend.h"
#include "tests/support/program_parts.h"
#include "tests/support/virtual_clock.h"

namespace korvel {
namespace {

using Texts = std::vector<std::string>;

// Gives the text one probe is expected to leave on the fake wire: Frame(5, "S01") is "COM5 S01
// 19200,e,8,1". The line setting is fixed, so a scan that tried another one would fail the
// comparison.
std::string Frame(int n, const char* command) {
  return "COM" + std::to_string(n) + " " + command + " 19200,e,8,1";
}

struct ReachCase {
  const char* name;
  std::vector<std::int32_t> modules;  // ports with a module behind them
  std::vector<std::int32_t> silent;   // ports that open and never answer
  std::int32_t remembered;            // ScanCommNo before the scan
  // Its own `remembered` is a flag, unlike the port number above. `first` and `last` are both
  // swept, so 5 to 5 is one port, while 1 to 0 is an empty range and means no sweep.
  ScanReach reach;
  Texts wire;
  std::int32_t foundOn;  // 0: not found
  // Kept apart from foundOn because a module found without a sweep is used but not stored: foundOn
  // 5, saved 0.
  std::int32_t saved;    // ScanCommNo in the settings file afterwards; 0: nothing saved
};

void PrintTo(const ReachCase& c, std::ostream* os) {
  *os << c.name;
}

class ScanReachTest : public testing::TestWithParam<ReachCase> {};

TEST_P(ScanReachTest, TriesOnlyItsPorts) {
  const ReachCase& c = GetParam();
  test::TempDir dir;
  auto beeps = std::make_shared<std::vector<test::ToneCall>>();
  ProgramParts parts = test::TestParts(dir, beeps);
  // The reference is still used after `parts` has moved into the program, so the backend must keep
  // its address across that move.
  test::FakeModuleBackend& ports = test::UseFakePorts(parts);
  for (const std::int32_t n : c.modules)
    ports.AddModule(n);
  for (const std::int32_t n : c.silent)
    ports.AddSilentPort(n);
  Program program(std::move(parts));
  // Set in memory only. In the row that remembers 5 and expects 0 stored, a 5 in the file could
  // only have come from the scan.
  program.ToolSettings.ScanCommNo = c.remembered;
  PanelTexts texts(program.MessageCatalogue, program.LanguageIndex);

  ScanModule(program, texts,
             ScanRequest{.common = RequestOf(program), .reach = c.reach, .locked = true});

  // Compares order and repeats too, so an extra probe of any port fails the test.
  EXPECT_EQ(ports.wire(), c.wire);
  EXPECT_EQ(program.ModuleReady, c.foundOn != 0);
  if (c.foundOn != 0) {
    EXPECT_EQ(program.ToolSettings.ScanCommNo, c.foundOn);
    EXPECT_EQ(program.ModuleVersion, "KORVEL V5 R1.07 ");
    EXPECT_EQ(program.ModuleCustomer, "VORDA DEMO CUSTOMER 0000000042");
    EXPECT_EQ(texts.Text(InfoPanel::Version), "VER : " + program.ModuleVersion);
  }
  // Reads the file back into fresh settings, since the program's own copy holds the found port
  // even when nothing was saved.
  ToolSettings stored;
  std::int32_t language = 0;
  LoadSettings(program.registryFile(), stored, language);
  EXPECT_EQ(stored.ScanCommNo, c.saved);
  EXPECT_EQ(ports.openPorts(), 0);
}

// A port that answers S01 is then asked V01 and G06; a silent one gets S01 three times and nothing
// more.
const Texts kFoundOn5 = {Frame(5, "S01"), Frame(5, "V01"), Frame(5, "G06")};

// The first two rows put a second module on COM2, which must not be touched, even when it is the
// remembered port. In the last row the module on COM5 must stay unfound, because the scan ends
// after the third S01 on COM3.
INSTANTIATE_TEST_SUITE_P(
    Reaches, ScanReachTest,
    testing::Values(ReachCase{.name = "OnePortSweepsItAloneAndSavesIt",
                              .modules = {2, 5},
                              .silent = {},
                              .remembered = 0,
                              .reach = {.remembered = false, .first = 5, .last = 5},
                              .wire = kFoundOn5,
                              .foundOn = 5,
                              .saved = 5},
                    ReachCase{.name = "RememberedPortOutsideTheReachIsLeftAlone",
                              .modules = {2, 5},
                              .silent = {},
                              .remembered = 2,
                              .reach = {.remembered = false, .first = 5, .last = 5},
                              .wire = kFoundOn5,
                              .foundOn = 5,
                              .saved = 5},
                    ReachCase{.name = "NoSweepProbesTheRememberedPortAndSavesNothing",
                              .modules = {5},
                              .silent = {},
                              .remembered = 5,
                              .reach = {.remembered = true, .first = 1, .last = 0},
                              .wire = kFoundOn5,
                              .foundOn = 5,
                              .saved = 0},
                    ReachCase{.name = "NoSweepNeverLooksFurther",
                              .modules = {5},
                              .silent = {3},
                              .remembered = 3,
                              .reach = {.remembered = true, .first = 1, .last = 0},
                              .wire = {Frame(3, "S01"), Frame(3, "S01"), Frame(3, "S01")},
                              .foundOn = 0,
                              .saved = 0}),
    [](const testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel

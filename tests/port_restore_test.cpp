// The line as the tool found it comes back at every close, on real pseudo-terminals:
// through the link, and through the backend alone whatever was applied in between.
#include <termios.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/module_link.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "tests/support/line_state.h"
#include "tests/support/module_ports.h"
#include "tests/support/pty_peer.h"

namespace korvel {
namespace {

TEST(CommPortTest, LineStateRestoredAfterClose) {
  test::PtyPeer peer;
  const auto before = test::SetUnusualLineState(peer.slave());
  ASSERT_TRUE(before);

  test::FixedPortMap map({{12, peer.path()}});
  const auto backend = MakeSerialPortBackend();
  const auto clock = MakeSystemClock();
  ModuleLink link(*backend, map, *clock, Trace(false));
  ASSERT_TRUE(link.OpenCommPort(12, "19200,e,8,1"));
  const auto open = test::LineStateOf(peer.slave());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->vmin, 0);
  EXPECT_EQ(open->vtime, 0);
  EXPECT_EQ(open->outputSpeed, B19200);
  link.CloseCommPort();
  EXPECT_EQ(test::LineStateOf(peer.slave()), before);  // speed, modes and time-outs alike
}

struct RestoreCase {
  const char* name;
  const char* setting;  // applied between open and close; nullptr: nothing
  bool working;         // the working time-outs installed too
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
  *os << c.name;
}

class BackendRestoreTest : public testing::TestWithParam<RestoreCase> {};

// The backend alone, without the link's own time-out restore: its close hands the line back.
TEST_P(BackendRestoreTest, CloseGivesTheLineBackAsOpenFoundIt) {
  const RestoreCase& c = GetParam();
  test::PtyPeer peer;
  const auto before = test::SetUnusualLineState(peer.slave());
  ASSERT_TRUE(before);
  test::FixedPortMap map({{3, peer.path()}});
  const auto backend = MakeSerialPortBackend();

  const PortHandle handle = backend->Open(map.Resolve(PortId::Com(3))).handle;
  ASSERT_NE(handle, kInvalidPortHandle);
  if (c.working) {
    EXPECT_TRUE(backend->SetWorkingTimeouts(handle));
  }
  if (c.setting != nullptr)
    backend->ApplyLineSetting(handle, c.setting);
  backend->Close(handle);

  EXPECT_EQ(test::LineStateOf(peer.slave()), before);
  EXPECT_EQ(test::LineStateOf(peer.path()), before) << "as the next program to open it sees it";
  std::string why;
  EXPECT_TRUE(test::DeviceFree(peer.path(), why)) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BackendRestoreTest,
    testing::Values(
        RestoreCase{.name = "raw_115200_none", .setting = "115200,n,8,1", .working = true},
        RestoreCase{.name = "raw_4800_even", .setting = "4800,e,8,1", .working = true},
        RestoreCase{.name = "rejected_text", .setting = "19200,x,8,1", .working = true},
        RestoreCase{.name = "only_time_outs", .setting = nullptr, .working = true},
        RestoreCase{.name = "opened_and_closed", .setting = nullptr, .working = false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel

// The window and the serial link together, on a real pseudo-terminal named in the
// registry file's port map: the message pump and the return to idle.
#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>

#include "core/idle_guard.h"
#include "platform/registry.h"
#include "tests/pty_peer.h"
#include "tests/ui_test_support.h"
#include "ui/cursor.h"

namespace korvel {
namespace {

constexpr std::int32_t kPort = 3;

class WindowOnALine : public testing::Test, public test::WindowFixture {
 protected:
  WindowOnALine() {
    Registry registry(registryFile(), RegistryAccess::KEY_ALL_ACCESS);
    registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(registry.OpenKey("\\Software\\VORDA\\KORVEL_Tools\\Ports", true));
    registry.WriteString("COM3", peer_.path());
  }

  test::PtyPeer peer_;
};

TEST_F(WindowOnALine, TransactionsPumpTheWindowsMessages) {
  TfrmModule& f = form();
  f.show();
  ASSERT_TRUE(program().link().OpenCommPort(kPort, "19200,e,8,1"));
  bool ranDuringTransaction = false;
  QTimer::singleShot(0, [&] { ranDuringTransaction = program().link().IsOpen(); });
  EXPECT_FALSE(program().link().ModuleTransact("S01")) << "nobody answers on the line";
  program().link().CloseCommPort();
  EXPECT_TRUE(ranDuringTransaction);
}

TEST_F(WindowOnALine, IdleGuardClosesThePortAndFreesTheWindowWhenAnOperationThrows) {
  TfrmModule& f = form();
  try {
    IdleGuard guard(program(), f);
    SetScreenCursor(ScreenCursor::Hourglass);
    f.SetBusy(1);
    ASSERT_TRUE(program().link().OpenCommPort(kPort, "19200,e,8,1"));
    throw std::runtime_error("lost");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(program().link().IsOpen());
  EXPECT_TRUE(f.WindowEnabled());
  EXPECT_FALSE(f.tmrBusy->isActive());
  EXPECT_EQ(CurrentScreenCursor(), ScreenCursor::Default);
  // Closed for real: the port opens again.
  EXPECT_TRUE(program().link().OpenCommPort(kPort, "19200,e,8,1"));
  program().link().CloseCommPort();
}

TEST_F(WindowOnALine, IdleGuardLeavesOpenAPortThatWasOpenBeforeIt) {
  TfrmModule& f = form();
  ASSERT_TRUE(program().link().OpenCommPort(kPort, "19200,e,8,1"));
  { IdleGuard guard(program(), f); }
  EXPECT_TRUE(program().link().IsOpen());
  EXPECT_FALSE(f.OperationRunning());
  program().link().CloseCommPort();
}

}  // namespace
}  // namespace korvel

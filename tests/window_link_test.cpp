// The window and the serial link together, on a real pseudo-terminal named in the
// registry file's port map: the message pump and the return to idle.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMouseEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/idle_guard.h"
#include "link/frame.h"
#include "platform/registry.h"
#include "tests/support/pty_peer.h"
#include "tests/support/ui_test_support.h"
#include "ui/qt/cursor.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr std::int32_t kPort = 3;

class WindowOnALine : public testing::Test, public test::WindowFixture {
 protected:
  WindowOnALine() {
    Registry registry(registryFile(), RegistryAccess::ReadWrite);
    registry.SetRootKey(RootKey::LocalMachine);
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

// A click made while a transaction waits on a silent line is handled when it comes, long
// before the transaction ends: the window's wait still serves its events.
TEST_F(WindowOnALine, AClickDuringTheWaitIsHandledBeforeTheTransactionEnds) {
  TfrmModule& f = form();
  f.show();
  ASSERT_TRUE(program().link().OpenCommPort(kPort, "19200,e,8,1"));
  const bool wasChecked = f.chkLock->isChecked();
  Steady::time_point clicked{};
  QObject::connect(f.chkLock, &QCheckBox::toggled, [&clicked] { clicked = Steady::now(); });
  const QPointF at = QRectF(f.chkLock->rect()).center();
  const QPointF global = f.chkLock->mapToGlobal(at);
  Steady::time_point posted{};
  // Made here: an event made on another thread would create Qt's pointing device there,
  // outside the application's ownership.
  auto* press = new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier);
  auto* release = new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                  Qt::NoButton, Qt::NoModifier);
  // The user, from outside the loop: the events reach the window's queue mid-wait.
  std::thread user([&] {
    std::this_thread::sleep_for(60ms);
    posted = Steady::now();
    QCoreApplication::postEvent(f.chkLock, press);
    QCoreApplication::postEvent(f.chkLock, release);
  });
  const auto start = Steady::now();
  EXPECT_FALSE(program().link().ModuleTransact("S01")) << "nobody answers on the line";
  const auto end = Steady::now();
  user.join();
  program().link().CloseCommPort();
  EXPECT_NE(f.chkLock->isChecked(), wasChecked) << "the click was handled";
  EXPECT_LT(clicked, end);
  EXPECT_LT(clicked - posted, 150ms);
  EXPECT_GE(end - start, 250ms) << "the click did not cut the reply window short";
}

// The module answers 100 ms into the window: the window's wait wakes for the bytes, and the
// transaction ends with them, not at the window's end.
TEST_F(WindowOnALine, AReplyIsTakenWithinMillisecondsOfItsArrival) {
  form().show();
  ASSERT_TRUE(program().link().OpenCommPort(kPort, "19200,e,8,1"));
  std::atomic<Steady::rep> written{0};
  test::Responder module(peer_.master(),
                         [&written](int master, const std::string&, const std::atomic<bool>&) {
                           std::this_thread::sleep_for(100ms);
                           written = Steady::now().time_since_epoch().count();
                           test::WriteAll(master, test::ReplyFrame(kModuleLead, "S01KV500123"));
                         });
  EXPECT_TRUE(program().link().ModuleTransact("S01"));
  const auto taken = Steady::now();
  program().link().CloseCommPort();
  ASSERT_NE(written.load(), 0);
  // Generous for a loaded machine, yet well short of the 250 ms the window's end would take.
  EXPECT_LT(taken - Steady::time_point(Steady::duration(written.load())), 150ms);
}

TEST_F(WindowOnALine, IdleGuardClosesThePortAndFreesTheWindowWhenAnOperationThrows) {
  TfrmModule& f = form();
  try {
    IdleGuard guard(program().workbench(), f.form());
    SetScreenCursor(ScreenCursor::Hourglass);
    f.form().SetBusy(1);
    ASSERT_TRUE(program().link().OpenCommPort(kPort, "19200,e,8,1"));
    throw std::runtime_error("lost");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(program().link().IsOpen());
  EXPECT_TRUE(f.form().WindowEnabled());
  EXPECT_FALSE(f.tmrBusy->isActive());
  EXPECT_EQ(CurrentScreenCursor(), ScreenCursor::Default);
  // Closed for real: the port opens again.
  EXPECT_TRUE(program().link().OpenCommPort(kPort, "19200,e,8,1"));
  program().link().CloseCommPort();
}

TEST_F(WindowOnALine, IdleGuardLeavesOpenAPortThatWasOpenBeforeIt) {
  TfrmModule& f = form();
  ASSERT_TRUE(program().link().OpenCommPort(kPort, "19200,e,8,1"));
  { IdleGuard guard(program().workbench(), f.form()); }
  EXPECT_TRUE(program().link().IsOpen());
  EXPECT_FALSE(f.form().program().OperationRunning);
  program().link().CloseCommPort();
}

}  // namespace
}  // namespace korvel

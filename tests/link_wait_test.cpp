// How a transaction waits between idle reads, on a port in memory and a virtual clock:
// in the port alone (no window), through a window's event wait, or by the old pumping;
// the window still closes at the same time and a byte is still taken when it comes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/frame.h"
#include "link/module_link.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/test_clocks.h"

namespace korvel {
namespace {

using Bytes = test::FakeSerialPort::Bytes;
using std::chrono::microseconds;

constexpr std::int32_t kPort = 3;
// Lead, "S01", two check characters and CR go out with 1 + 5 + 1 + 1 + 1 ms of pauses.
constexpr std::uint32_t kSent = 9;
// The window closes at the first idle read after 250 ms, that is when the counter shows 251.
constexpr std::uint32_t kSilentEnd = kSent + 251;

enum class Face { None, PumpOnly, EventWait, EventWaitUnwatchable };

struct Link {
  explicit Link(Face face) : port(clock, PortId::Com(kPort)) {
    if (face == Face::EventWait)
      port.MakeWatchable();
    if (face == Face::PumpOnly)
      link.SetMessagePump([this] { ++pumps; });
    if (face == Face::EventWait || face == Face::EventWaitUnwatchable)
      link.SetEventWait([this](const PortWaitHandle& watch, microseconds limit) {
        waits.push_back(limit);
        watched = watched || watch.watchable;
        // A window's wait on a watchable port: it wakes for the port's bytes too.
        port.WaitReadable(watch.watchable ? static_cast<PortHandle>(watch.native) : -1, limit);
      });
    EXPECT_TRUE(link.OpenCommPort(kPort, "19200,e,8,1"));
  }

  test::VirtualClock clock;
  test::FakeSerialPort port;
  test::FakePortMap map;
  ModuleLink link{port, map, clock, Trace(false)};
  int pumps = 0;
  std::vector<microseconds> waits;
  bool watched = false;
};

struct SilentCase {
  const char* name;
  Face face;
  int mostReads;  // one-byte reads that a silent transaction may make
};

class SilentLine : public testing::TestWithParam<SilentCase> {};

TEST_P(SilentLine, EndsAtTheSameTimeWhicheverWayItWaits) {
  Link l(GetParam().face);
  EXPECT_FALSE(l.link.ModuleTransact("S01"));
  EXPECT_EQ(l.clock.timeGetTime(), kSilentEnd);
  EXPECT_EQ(l.link.ReplyCount(), 0);
  EXPECT_LE(l.port.reads(), GetParam().mostReads);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, SilentLine,
    testing::Values(
        // The link sleeps in the port until the window's end, then reads once more.
        SilentCase{.name = "NoWindowWaitsInThePort", .face = Face::None, .mostReads = 4},
        SilentCase{.name = "WindowWaitsOnPortAndEvents", .face = Face::EventWait, .mostReads = 4},
        // A window that can only pump, or cannot watch the port, keeps the 1 ms reads.
        SilentCase{.name = "WindowThatOnlyPumps", .face = Face::PumpOnly, .mostReads = 251},
        SilentCase{.name = "PortTheWindowCannotWatch",
                   .face = Face::EventWaitUnwatchable,
                   .mostReads = 251}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkWait, WithoutAWindowTheWaitIsForTheWindowsEnd) {
  Link l(Face::None);
  EXPECT_FALSE(l.link.ModuleTransact("S01"));
  // One wait after the first idle read, to the tick at which 250 ms have passed.
  ASSERT_FALSE(l.port.waits().empty());
  EXPECT_EQ(l.port.waits().front(), 249u);
}

TEST(LinkWait, TheWindowsWaitWatchesThePortAndPumpsNoMore) {
  Link l(Face::EventWait);
  EXPECT_FALSE(l.link.ModuleTransact("S01"));
  EXPECT_TRUE(l.watched);
  ASSERT_FALSE(l.waits.empty());
  EXPECT_EQ(l.waits.front(), std::chrono::milliseconds{249});
  EXPECT_LE(l.waits.size(), 3u);
}

struct ArrivalCase {
  const char* name;
  Face face;
};

class ReplyArriving : public testing::TestWithParam<ArrivalCase> {};

// The reply comes 100 ms into the window: it is read at that moment, not at the window's end.
TEST_P(ReplyArriving, IsTakenWhenItComes) {
  Link l(GetParam().face);
  const Bytes reply = BuildFrame(kModuleLead, "S01KV500123");
  constexpr std::uint32_t kArrival = kSent + 100;
  l.port.ArriveAt(kArrival, reply);
  EXPECT_TRUE(l.link.ModuleTransact("S01"));
  ASSERT_EQ(l.port.readTimes().size(), reply.size());
  EXPECT_EQ(l.port.readTimes().front(), kArrival);
  EXPECT_EQ(l.clock.timeGetTime(), kArrival);
}

// A reply in two pieces 150 ms apart, both inside the window, is put together.
TEST_P(ReplyArriving, InPiecesWithinTheWindowIsPutTogether) {
  Link l(GetParam().face);
  const Bytes reply = BuildFrame(kModuleLead, "S01KV500123");
  l.port.ArriveAt(kSent + 50, Bytes(reply.begin(), reply.begin() + 5));
  l.port.ArriveAt(kSent + 200, Bytes(reply.begin() + 5, reply.end()));
  EXPECT_TRUE(l.link.ModuleTransact("S01"));
  EXPECT_EQ(l.link.ReplyCount(), static_cast<std::int32_t>(reply.size()));
  EXPECT_EQ(l.clock.timeGetTime(), kSent + 200);
}

// The rest of the reply comes after the window: the idle read past 250 ms ends it.
TEST_P(ReplyArriving, RestAfterTheWindowIsTooLate) {
  Link l(GetParam().face);
  const Bytes reply = BuildFrame(kModuleLead, "S01KV500123");
  l.port.ArriveAt(kSent + 50, Bytes(reply.begin(), reply.begin() + 5));
  l.port.ArriveAt(kSent + 300, Bytes(reply.begin() + 5, reply.end()));
  EXPECT_FALSE(l.link.ModuleTransact("S01"));
  EXPECT_EQ(l.link.ReplyCount(), 5);
  EXPECT_EQ(l.clock.timeGetTime(), kSilentEnd);
}

INSTANTIATE_TEST_SUITE_P(Faces, ReplyArriving,
                         testing::Values(ArrivalCase{"NoWindow", Face::None},
                                         ArrivalCase{"WindowEventWait", Face::EventWait},
                                         ArrivalCase{"WindowThatOnlyPumps", Face::PumpOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkWait, AStreamStillLetsTheWindowHandleItsEvents) {
  Link l(Face::EventWait);
  l.port.Stream('A');
  EXPECT_FALSE(l.link.ModuleTransact("S01"));
  // Streaming, the window is served every 50 ms through its wait with nothing to wait for.
  int immediate = 0;
  for (const microseconds limit : l.waits)
    immediate += limit == microseconds{0} ? 1 : 0;
  EXPECT_GE(immediate, 35);
  EXPECT_LE(immediate, 41);
}

TEST(LinkWait, AClosedPortWaitsOutTheWindowAtOnce) {
  Link l(Face::None);
  l.link.CloseCommPort();
  EXPECT_FALSE(l.link.ModuleTransact("S01"));
  EXPECT_EQ(l.clock.timeGetTime(), kSilentEnd);
  EXPECT_LE(l.port.reads(), 4);
}

// A counter that moves only when read cannot measure a real wait: the link waits no
// longer than a read's worth at a time.
TEST(LinkWait, ASteeredCounterKeepsEachWaitShort) {
  test::StepClock clock(0);
  EXPECT_LE(clock.UntilReading(250), microseconds{1000});
  test::VirtualClock plain;
  EXPECT_EQ(plain.UntilReading(250), std::chrono::milliseconds{250});
  EXPECT_EQ(plain.UntilReading(0xFFFFFF00u), microseconds{0}) << "a reading already passed";
}

}  // namespace
}  // namespace korvel

// Transactions against the simulated module over a real pty.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "link/module_link.h"
#include "tests/support/pty_peer.h"
#include "tests/support/test_clocks.h"
#include "tools/module_sim/module_simulator.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// The module on COM1, the link opened at the module's own setting.
struct SimLink {
  // The members are initialised in the order they are declared, so `module` is started before
  // `map` asks for its device path. The empty path keeps a failed start from dereferencing null
  // here; the check in the body then reports it, but does not stop the test.
  explicit SimLink(sim::Faults faults = {}, std::unique_ptr<Clock> c = MakeSystemClock())
      : module(sim::ModuleSimulator::Start({}, faults)),
        map({{1, module ? module->DevicePath() : ""}}),
        backend(MakeSerialPortBackend()),
        clock(std::move(c)),
        link(*backend, map, *clock, Trace(false)) {
    EXPECT_NE(module, nullptr);
    EXPECT_TRUE(link.OpenCommPort(1, "19200,e,8,1"));
  }
  // This body runs before any member is destroyed, so the port is closed while the simulator
  // behind it still exists.
  ~SimLink() { link.CloseCommPort(); }

  // Runs `transact` and gives its result and how long it took.
  template <typename F>
  std::pair<bool, Steady::duration> Timed(F transact) {
    // Real time is measured on purpose apart from the link's own clock, so the bounds also hold
    // for tests that give the link a shifted counter.
    const auto start = Steady::now();
    const bool result = transact();
    return {result, Steady::now() - start};
  }

  // Keep `module` first and `link` last: destruction runs in reverse, so the link goes before the
  // backend, map and clock it was built on.
  std::unique_ptr<sim::ModuleSimulator> module;
  test::FixedPortMap map;
  std::unique_ptr<SerialPortBackend> backend;
  std::unique_ptr<Clock> clock;
  ModuleLink link;
};

sim::Faults Silent() {
  sim::Faults faults;
  faults.silent = true;
  return faults;
}

TEST(TransactionTest, AnsweredSerialRequest) {
  SimLink s;
  ASSERT_TRUE(s.link.ModuleTransact("S01"));
  // One lead byte, "S01", the eight serial characters, two checksum digits and the carriage
  // return: 1 + 3 + 8 + 2 + 1 = 15.
  EXPECT_EQ(s.link.ReplyCount(), 15);
  ASSERT_EQ(s.link.LastReply().size(), 15u);
  EXPECT_EQ(s.link.LastReply().front(), '\x0F');
  EXPECT_EQ(s.link.LastReply().back(), '\r');
  EXPECT_EQ(s.link.LastReply().substr(4, 8), "KV500123");  // serial at positions 5-12
  const auto frames = s.module->Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].bytes, BuildFrame(kModuleLead, "S01"));
  EXPECT_TRUE(frames[0].checksumOk);
}

TEST(TransactionTest, SilentModuleGivesFalseAfterTheWindowAndKeepsLastReply) {
  SimLink s;
  ASSERT_TRUE(s.link.ModuleTransact("S01"));
  const std::string before = s.link.LastReply();
  s.module->SetFaults(Silent());
  const auto [result, took] = s.Timed([&] { return s.link.ModuleTransact("S01"); });
  EXPECT_FALSE(result);
  EXPECT_GE(took, 259ms);  // 9 ms of sending, then more than 250 ms
  EXPECT_LT(took, 1000ms);
  // The count restarts with each transaction, while the last reply is replaced only when a new
  // frame ends. A caller must therefore look at the result before using LastReply().
  EXPECT_EQ(s.link.ReplyCount(), 0);
  EXPECT_EQ(s.link.LastReply(), before);
}

TEST(TransactionTest, ReplyInPiecesIsAssembled) {
  sim::Faults faults;
  faults.pieces = true;
  SimLink s(faults);
  EXPECT_TRUE(s.link.ModuleTransact("S01"));
  EXPECT_EQ(s.link.ReplyCount(), 15);
  EXPECT_EQ(s.link.LastReply().substr(4, 8), "KV500123");
}

TEST(TransactionTest, WrongChecksumEndsAtTheCarriageReturn) {
  sim::Faults faults;
  faults.wrongChecksum = true;
  SimLink s(faults);
  const auto [result, took] = s.Timed([&] { return s.link.ModuleTransact("S01"); });
  EXPECT_FALSE(result);
  EXPECT_LT(took, 250ms);  // not the window: the frame's end decides
  EXPECT_EQ(s.link.ReplyCount(), 15);
  ASSERT_EQ(s.link.LastReply().size(), 15u);
  EXPECT_EQ(s.link.LastReply().substr(4, 8), "KV500123");
}

TEST(TransactionTest, BytesBeforeTheTransactionArePurged) {
  // With the module silent, any byte counted below could only be an injected one.
  SimLink s(Silent());
  // A whole valid reply waiting on the line would pass if it were read.
  ASSERT_TRUE(s.module->InjectBytes(test::ReplyFrame(kModuleLead, "S01KV500123") + "junk"));
  std::this_thread::sleep_for(50ms);  // let it reach the tool's side
  EXPECT_FALSE(s.link.ModuleTransact("S01"));
  EXPECT_EQ(s.link.ReplyCount(), 0);
  EXPECT_EQ(s.link.LastReply(), "");
}

TEST(TransactionTest, EndlessStreamEndsWithinTheLimit) {
  sim::Faults faults;
  faults.stream = true;
  SimLink s(faults);
  const auto [result, took] = s.Timed([&] { return s.link.ModuleTransact("S01"); });
  EXPECT_FALSE(result);
  // The stream must outlast the ordinary reply window, because arriving bytes postpone the idle
  // read at which that window is judged.
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 3500ms);  // 2 s limit, with room for a loaded machine
  EXPECT_EQ(s.link.LastReply(), "");
}

TEST(TransactionTest, ClearCommandGoesOutAs39Bytes) {
  SimLink s;
  const std::string command = "F06" + std::string(32, '*');
  EXPECT_TRUE(s.link.ModuleTransact(command.c_str()));
  const auto frames = s.module->Frames();
  ASSERT_EQ(frames.size(), 1u);
  // The checksum is the XOR of the lead and the command bytes. The 32 equal stars cancel out,
  // which leaves 0F ^ 46 ^ 30 ^ 36 = 4F. The length is 1 + 35 + 2 + 1 = 39.
  const std::string line = "\x0F" + command + "4F\r";
  const std::vector<std::uint8_t> expected(line.begin(), line.end());
  EXPECT_EQ(frames[0].bytes.size(), 39u);
  EXPECT_EQ(frames[0].bytes, expected);
}

TEST(TransactionTest, ReaderReadsTheCard) {
  SimLink s;
  s.module->SetCard("12AB34CD");
  ASSERT_TRUE(s.link.ReaderTransact("A00F"));
  // The card's eight characters start at index 6, and two checksum digits and the carriage return
  // follow: 6 + 8 + 3 = 17.
  EXPECT_EQ(s.link.ReplyCount(), 17);
  EXPECT_EQ(s.link.LastReply().front(), '\x0A');
  EXPECT_EQ(s.link.LastReply().substr(6, 8), "12AB34CD");
}

struct CrossCase {
  const char* name;
  bool reader;        // which transaction runs
  std::uint8_t lead;  // lead of the frame that arrives meanwhile
};

void PrintTo(const CrossCase& c, std::ostream* os) {
  *os << c.name;
}

class CrossedLeadTest : public testing::TestWithParam<CrossCase> {};

TEST_P(CrossedLeadTest, OtherKindNeverCompletes) {
  const auto& c = GetParam();
  SimLink s(Silent());
  bool injected = false;
  // The frame is injected from inside the wait, since bytes put on the line earlier would be
  // purged. The flag stops further injections once one has succeeded.
  s.link.SetMessagePump([&] {
    if (!injected) {
      injected = s.module->InjectBytes(test::ReplyFrame(c.lead, "ABC"));
    }
  });
  const auto [result, took] = s.Timed(
      [&] { return c.reader ? s.link.ReaderTransact("A00F") : s.link.ModuleTransact("S01"); });
  EXPECT_TRUE(injected);
  EXPECT_FALSE(result);
  EXPECT_GE(took, 250ms);
  // "ABC" plus lead, two checksum digits and carriage return makes 7 bytes. The foreign lead keeps
  // the carriage return from ending the wait, so the whole window passes.
  EXPECT_EQ(s.link.ReplyCount(), 7);  // stored, never a frame
  EXPECT_EQ(s.link.LastReply(), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrossedLeadTest,
                         testing::Values(CrossCase{"reader_reply_in_module", false, 0x0A},
                                         CrossCase{"module_reply_in_reader", true, 0x0F}),
                         [](const auto& info) { return info.param.name; });

// The 32-bit counter wraps this many ms after the test starts.
class CounterWrapTest : public testing::TestWithParam<std::uint32_t> {};

TEST_P(CounterWrapTest, SilentWindowKeepsItsLength) {
  // Unsigned subtraction gives the reading just before the wrap: for 5 it is 4294967291. The
  // milliseconds count from here, so starting the simulator and opening the port use up some of
  // them.
  SimLink s(Silent(), test::OffsetClock::ReadingNow(0u - GetParam()));
  const auto [result, took] = s.Timed([&] { return s.link.ModuleTransact("S01"); });
  EXPECT_FALSE(result);
  EXPECT_GE(took, 259ms);
  EXPECT_LT(took, 1000ms);
}

TEST_P(CounterWrapTest, AnswerAcrossTheWrapPasses) {
  sim::Faults pieces;  // the reply ends some 60 ms after sending, past the early wrap points
  pieces.pieces = true;
  SimLink s(pieces, test::OffsetClock::ReadingNow(0u - GetParam()));
  EXPECT_TRUE(s.link.ModuleTransact("S01"));
  EXPECT_EQ(s.link.ReplyCount(), 15);
}

// In the answered test the reply is over after some 60 ms, so 120 and 240 matter mainly to the
// silent test, whose window is still open then.
INSTANTIATE_TEST_SUITE_P(WrapPoints, CounterWrapTest, testing::Values(5u, 15u, 40u, 120u, 240u),
                         [](const auto& info) {
                           return "wrap_after_" + std::to_string(info.param) + "ms";
                         });

}  // namespace
}  // namespace korvel

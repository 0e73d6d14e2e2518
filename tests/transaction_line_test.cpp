// Transactions where the test itself plays the far end of a real pty, for what a
// simulated module cannot do: exact bytes and pauses, scripted time, bursts.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "link/module_link.h"
#include "tests/support/pty_peer.h"
#include "tests/support/test_clocks.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// A link on COM12 = a fresh pty, with the clock the test gives it.
struct LineFixture {
  explicit LineFixture(std::unique_ptr<Clock> c, Trace trace = Trace(false))
      : map({{12, peer.path()}}),
        backend(MakeSerialPortBackend()),
        clock(std::move(c)),
        link(*backend, map, *clock, trace) {
    EXPECT_TRUE(link.OpenCommPort(12, "19200,e,8,1"));
  }
  ~LineFixture() { link.CloseCommPort(); }

  // Bytes the link has not read yet, taken from the peer's own slave descriptor.
  std::size_t UnreadBytes() const {
    std::size_t count = 0;
    char buffer[512];
    while (test::WaitForInput(peer.slave(), 50ms)) {
      const ssize_t n = ::read(peer.slave(), buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      count += static_cast<std::size_t>(n);
    }
    return count;
  }

  test::PtyPeer peer;
  test::FixedPortMap map;
  std::unique_ptr<SerialPortBackend> backend;
  std::unique_ptr<Clock> clock;
  ModuleLink link;
};

struct SentCase {
  const char* name;
  bool reader;
  std::string command;
  std::string line;  // the exact bytes the peer must see
};

void PrintTo(const SentCase& c, std::ostream* os) {
  *os << c.name;
}

class SentFrameTest : public testing::TestWithParam<SentCase> {};

TEST_P(SentFrameTest, ExactBytesAndPauses) {
  const auto& c = GetParam();
  auto clock = std::make_unique<test::StepClock>(1);
  auto* steps = clock.get();
  LineFixture f(std::move(clock));
  const bool result = c.reader ? f.link.ReaderTransact(c.command.c_str())
                               : f.link.ModuleTransact(c.command.c_str());
  EXPECT_FALSE(result);  // nobody answers
  EXPECT_EQ(f.peer.ReadFor(100ms), c.line);
  // One pause per single byte and one after the block: 9 ms at the least.
  EXPECT_EQ(steps->sleeps(), (std::vector<std::uint32_t>{1, 5, 1, 1, 1}));
}

std::string Stars() {
  return "F06" + std::string(32, '*');
}
std::string Long300() {
  return std::string(300, 'B');
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SentFrameTest,
    testing::Values(SentCase{"module_S01", false, "S01", "\x0FS015D\r"},
                    SentCase{"reader_A00F", true, "A00F",
                             "\x09"
                             "A00F0E\r"},
                    SentCase{"empty_module", false, "",
                             "\x0F"
                             "0F\r"},
                    SentCase{"clear_39_bytes", false, Stars(), "\x0F" + Stars() + "4F\r"},
                    // The length travels as 8 bits: 300 bytes send as 44, checked as 44.
                    SentCase{"length_modulo_256", false, Long300(),
                             "\x0F" + std::string(44, 'B') + "0F\r"}),
    [](const auto& info) { return info.param.name; });

// Puts `bytes` on the line as soon as the command frame has arrived.
test::Responder BurstAfterFrame(const test::PtyPeer& peer, std::string bytes) {
  return test::Responder(peer.master(),
                         [bytes](int master, const std::string&, const std::atomic<bool>&) {
                           test::WriteAll(master, bytes);
                         });
}

TEST(TransactionLineTest, ReplyWindowIsJudgedOnlyAtIdleReads) {
  // Each clock reading is 1 ms; 600 bytes without pause outlast 250 of them.
  LineFixture f(std::make_unique<test::StepClock>(1));
  auto peerSide = BurstAfterFrame(f.peer, std::string(600, 'A'));
  EXPECT_FALSE(f.link.ModuleTransact("S01"));
  EXPECT_EQ(f.link.ReplyCount(), 600);  // every byte read before the window closed
  EXPECT_EQ(f.UnreadBytes(), 0u);
}

TEST(TransactionLineTest, StreamEndsOnceTheLimitHasPassed) {
  LineFixture f(std::make_unique<test::StepClock>(1));
  auto peerSide = BurstAfterFrame(f.peer, std::string(3000, 'A'));
  EXPECT_FALSE(f.link.ModuleTransact("S01"));
  // About 2000 bytes read (one clock reading each), the rest left on the line.
  const std::size_t unread = f.UnreadBytes();
  EXPECT_GE(unread, 1000u);
  EXPECT_LE(unread, 1250u);
}

TEST(TransactionLineTest, StreamStillLetsTheWindowHandleItsMessages) {
  LineFixture f(std::make_unique<test::StepClock>(1));
  int streamPumps = 0;
  f.link.SetMessagePump([&] {
    if (f.link.ReplyCount() > 0) {
      ++streamPumps;
    }
  });
  auto peerSide = BurstAfterFrame(f.peer, std::string(3000, 'A'));
  EXPECT_FALSE(f.link.ModuleTransact("S01"));
  // One pump per 50 ms of the 2000 ms that the stream may last, with no idle read among them.
  EXPECT_GE(streamPumps, 30);
  EXPECT_LE(streamPumps, 41);
}

TEST(TransactionLineTest, PumpRunsWhileWaitingAndItsWorkCounts) {
  LineFixture f(MakeSystemClock());
  int pumps = 0;
  // An event handler that runs mid-wait; here it is what makes the module answer.
  f.link.SetMessagePump([&] {
    if (++pumps == 10) {
      f.peer.Write(test::ReplyFrame(kModuleLead, "OK"));
    }
  });
  EXPECT_TRUE(f.link.ModuleTransact("S01"));
  EXPECT_GE(pumps, 10);
  EXPECT_EQ(f.link.LastReply(), test::ReplyFrame(kModuleLead, "OK"));

  pumps = 100;  // no more writes: a silent line pumps about once per idle read
  EXPECT_FALSE(f.link.ModuleTransact("S01"));
  EXPECT_GT(pumps, 100 + 50);
}

// With no window the link sleeps in the port: a reply 100 ms into the window wakes it, and
// the transaction ends with the reply, not at the window's end.
TEST(TransactionLineTest, WithoutAWindowAReplyIsTakenWithinMillisecondsOfItsArrival) {
  LineFixture f(MakeSystemClock());
  using Steady = std::chrono::steady_clock;
  std::atomic<Steady::rep> written{0};
  auto peerSide = test::Responder(
      f.peer.master(), [&written](int master, const std::string&, const std::atomic<bool>&) {
        std::this_thread::sleep_for(100ms);
        written = Steady::now().time_since_epoch().count();
        test::WriteAll(master, test::ReplyFrame(kModuleLead, "OK"));
      });
  EXPECT_TRUE(f.link.ModuleTransact("S01"));
  const auto taken = Steady::now();
  ASSERT_NE(written.load(), 0);
  // Generous for a loaded machine, yet well short of the 250 ms a wait for the reply
  // window's end would take.
  EXPECT_LT(taken - Steady::time_point(Steady::duration(written.load())), 150ms);
}

TEST(TransactionLineTest, ReplyInPiecesAcrossTheWindowFails) {
  LineFixture f(MakeSystemClock());
  const std::string reply = test::ReplyFrame(kModuleLead, "S01KV500123");
  auto peerSide = test::Responder(
      f.peer.master(), [reply](int master, const std::string&, const std::atomic<bool>&) {
        test::WriteAll(master, reply.substr(0, 5));
        std::this_thread::sleep_for(400ms);  // an idle read falls after 250 ms in between
        test::WriteAll(master, reply.substr(5));
      });
  EXPECT_FALSE(f.link.ModuleTransact("S01"));
  EXPECT_EQ(f.link.ReplyCount(), 5);
  EXPECT_EQ(f.link.LastReply(), "");
}

// Captures what the process writes to stderr while it lives.
class StderrCapture {
 public:
  StderrCapture()
      : path_(std::filesystem::temp_directory_path() /
              ("korvel_trace_" + std::to_string(::getpid()))) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() {
    Restore();
    std::filesystem::remove(path_);
  }
  std::string Take() {
    Restore();
    std::ifstream in(path_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, 2);
      ::close(saved_);
      saved_ = -1;
    }
  }
  std::filesystem::path path_;
  int saved_ = -1;
};

TEST(TraceTest, FramesBothWaysWithTimeStamps) {
  StderrCapture capture;
  {
    LineFixture f(MakeSystemClock(), Trace(true));
    auto peerSide = test::Responder(f.peer.master(),
                                    [](int master, const std::string&, const std::atomic<bool>&) {
                                      test::WriteAll(master, test::ReplyFrame(kModuleLead, "AB"));
                                    });
    EXPECT_TRUE(f.link.ModuleTransact("S01"));
  }
  const std::string out = capture.Take();
  EXPECT_TRUE(std::regex_search(out, std::regex("(^|\n)[0-9]+ ms > 0F 53 30 31 35 44 0D\n")))
      << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("(^|\n)[0-9]+ ms < 0F 41 42 30 43 0D\n"))) << out;
}

// A streaming device holds every attempt of a sweep for the whole stream limit: the trace
// says so, so a slow sweep is explained.
TEST(TraceTest, AStreamGivenUpIsSaid) {
  StderrCapture capture;
  {
    LineFixture f(std::make_unique<test::StepClock>(1), Trace(true));
    auto peerSide = BurstAfterFrame(f.peer, std::string(3000, 'A'));
    EXPECT_FALSE(f.link.ModuleTransact("S01"));
  }
  const std::string out = capture.Take();
  EXPECT_TRUE(std::regex_search(
      out,
      std::regex("\n[0-9]+ ms < bytes without a frame for 2000 ms: the attempt is given up\n")))
      << out;
}

TEST(TraceTest, FailedOpenNamesDeviceAndReason) {
  StderrCapture capture;
  const std::string missing = "/dev/korvel-no-such-port";
  test::FixedPortMap map({{5, missing}});
  const auto backend = MakeSerialPortBackend();
  const auto clock = MakeSystemClock();
  ModuleLink link(*backend, map, *clock, Trace(true));
  EXPECT_FALSE(link.OpenCommPort(5, "19200,e,8,1"));
  EXPECT_EQ(capture.Take(), missing + ": No such file or directory\n");
}

TEST(TraceTest, SilentWhenOff) {
  StderrCapture capture;
  {
    LineFixture f(MakeSystemClock(), Trace(false));
    f.peer.Write(test::ReplyFrame(kModuleLead, "AB"));
    f.link.ModuleTransact("S01");
    EXPECT_FALSE(f.link.OpenCommPort(5, "19200,e,8,1"));
  }
  EXPECT_EQ(capture.Take(), "");
}

TEST(TraceTest, OnOnlyForKorvelTraceOne) {
  const struct {
    const char* value;
    bool on;
  } rows[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}, {nullptr, false}};
  for (const auto& row : rows) {
    if (row.value != nullptr) {
      ::setenv("KORVEL_TRACE", row.value, 1);
    } else {
      ::unsetenv("KORVEL_TRACE");
    }
    EXPECT_EQ(Trace::FromEnvironment().enabled(), row.on) << (row.value ? row.value : "unset");
  }
  ::unsetenv("KORVEL_TRACE");
}

}  // namespace
}  // namespace korvel

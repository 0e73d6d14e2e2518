// Fault modes, recording, injection and unplugging of the simulated module.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/module_sim_tool_side.h"
#include "tools/module_sim/module_simulator.h"

namespace korvel::sim {
namespace {

using namespace std::chrono_literals;
using testing::FrameText;
using testing::ToolSide;

// Drives a simulated module from the tool's end of its pty and checks how it misbehaves on
// request. A test sets its faults in the callback given to StartWith, which starts the simulator
// and then opens the tool's side on the device path. Many commands go through Ask, which holds the
// simulator's record of heard and answered frames against the bytes that came back. Tests that
// need raw bytes, timing or another lead send and read for themselves.
constexpr auto kReplyWait = 500ms;
constexpr auto kQuiet = 80ms;

// The tool's side is declared after the simulator and so is destroyed first: the device is closed
// while its simulator still exists.
class FaultTest : public ::testing::Test {
 protected:
  void StartWith(const std::function<void(Faults&)>& set = {}) {
    Faults faults;
    if (set) {
      set(faults);
    }
    sim_ = ModuleSimulator::Start({}, std::move(faults));
    ASSERT_TRUE(sim_);
    tool_ = std::make_unique<ToolSide>(sim_->DevicePath(), "19200,e,8,1");
    ASSERT_TRUE(tool_->ok());
  }
  // Sends "S01" (or `command`); the reply, or nullopt when the module heard it
  // and the line stayed quiet.
  std::optional<ReceiveState> Ask(const std::string& command = "S01") {
    // Taken before sending, so the wait below is for this command's frame and is not satisfied by
    // an earlier one.
    const std::size_t before = sim_->Frames().size();
    tool_->Send(kModuleLead, command);
    EXPECT_TRUE(sim_->WaitForFrames(before + 1, kReplyWait));
    // The recorded verdict picks the check: silence is proved by listening for kQuiet, while an
    // answered command gets up to kReplyWait to deliver its frame.
    if (!sim_->Frames().back().answered) {
      EXPECT_TRUE(tool_->ReadFor(kQuiet).empty());
      return std::nullopt;
    }
    return tool_->ReadReply(kModuleLead, kReplyWait);
  }

  std::unique_ptr<ModuleSimulator> sim_;
  std::unique_ptr<ToolSide> tool_;
};

TEST_F(FaultTest, SilentHearsButNeverAnswers) {
  StartWith([](Faults& f) { f.silent = true; });
  EXPECT_FALSE(Ask());
  sim_->SetFaults({});
  EXPECT_TRUE(Ask());
}

TEST_F(FaultTest, WrongChecksumRepliesFailTheCheck) {
  StartWith([](Faults& f) { f.wrongChecksum = true; });
  const auto reply = Ask();
  ASSERT_TRUE(reply);
  // Still the normal 15 bytes (lead, 11 characters of text, two check digits, carriage return):
  // the fault touches the check and leaves the framing whole.
  EXPECT_EQ(reply->ReplyCount, 15);
  EXPECT_FALSE(reply->CheckReplyChecksum());
}

TEST_F(FaultTest, PiecesArriveApartAndMakeTheWholeReply) {
  StartWith([](Faults& f) { f.pieces = true; });
  tool_->Send(kModuleLead, "S01");
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  ReceiveState state;
  bool complete = false;
  const auto deadline = std::chrono::steady_clock::now() + kReplyWait;
  while (!complete && std::chrono::steady_clock::now() < deadline) {
    // Slices of 5 ms stamp the bytes near their arrival; one long read would give the pieces
    // nearly the same time. A first piece read late shortens the measured spread, so the 40 ms
    // bound leaves room under the nominal 60.
    for (std::uint8_t byte : tool_->ReadFor(5ms)) {
      arrivals.push_back(std::chrono::steady_clock::now());
      complete = state.Step(byte, kModuleLead);
    }
  }
  ASSERT_TRUE(complete);
  EXPECT_TRUE(state.CheckReplyChecksum());
  EXPECT_EQ(state.ReplyCount, 15);
  // Two gaps of 30 ms: the first and the last byte lie well apart.
  EXPECT_GE(arrivals.back() - arrivals.front(), 40ms);
}

TEST_F(FaultTest, StreamSendsBytesThatNeverMakeAFrameUntilItEnds) {
  StartWith([](Faults& f) { f.stream = true; });
  tool_->Send(kModuleLead, "S01");
  const auto bytes = tool_->ReadFor(200ms);
  EXPECT_GT(bytes.size(), 100u);
  // 0x0F and 0x0A open a reply and 0x0D closes one; with none of them in the stream, a receiver
  // can neither start nor finish a frame.
  EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(),
                          [](std::uint8_t b) { return b == 0x0F || b == 0x0A || b == 0x0D; }),
            0);
  sim_->SetFaults({});
  // Stream bytes still under way when the fault is lifted are read off and purged first; left in
  // place they would fail the silence check that follows.
  tool_->ReadFor(20ms);
  tool_->Purge();
  EXPECT_TRUE(tool_->ReadFor(kQuiet).empty());
  EXPECT_TRUE(Ask());
}

TEST_F(FaultTest, AnswerFromLeavesTheFirstAttemptsUnanswered) {
  // Attempts 1 and 2 are dropped and attempt 3 is answered; the fourth shows that the count does
  // not start over after an answer.
  StartWith([](Faults& f) { f.answerFrom = 3; });
  EXPECT_FALSE(Ask());
  EXPECT_FALSE(Ask());
  EXPECT_TRUE(Ask());
  EXPECT_TRUE(Ask());
}

class S01LengthTest : public FaultTest, public ::testing::WithParamInterface<int> {};

TEST_P(S01LengthTest, ReplyHasTheAskedLengthAndARightCheck) {
  StartWith([](Faults& f) { f.s01Length = GetParam(); });
  const auto reply = Ask();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->ReplyCount, GetParam());
  EXPECT_TRUE(reply->CheckReplyChecksum());
}

INSTANTIATE_TEST_SUITE_P(Lengths, S01LengthTest, ::testing::Values(14, 16));

struct EchoRow {
  const char* name;
  bool silent;              // with --silent: a loopback plug
  const char* toolSetting;  // the module hears only its own, 19200,e,8,1
  bool answered;            // the reply follows the echo
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the row's namespace.
void PrintTo(const EchoRow& row, std::ostream* os) {
  *os << row.name;
}

class EchoTest : public FaultTest, public ::testing::WithParamInterface<EchoRow> {};

TEST_P(EchoTest, TheToolsOwnFrameComesBackFirst) {
  StartWith([](Faults& f) {
    f.echo = true;
    f.silent = GetParam().silent;
  });
  ASSERT_TRUE(tool_->Apply(GetParam().toolSetting));
  tool_->Send(kModuleLead, "S01");
  ASSERT_TRUE(sim_->WaitForFrames(1, kReplyWait));
  // Reading for the full quiet time and comparing the whole result also catches extra bytes. An
  // answered row expects 22: the 7 of the command's echo, then the 15 of the reply.
  const auto bytes = tool_->ReadFor(kQuiet);
  std::vector<std::uint8_t> expected = BuildFrame(kModuleLead, "S01");
  if (GetParam().answered) {
    const auto reply = BuildFrame(kModuleLead, "S01KV500123");
    expected.insert(expected.end(), reply.begin(), reply.end());
  }
  EXPECT_EQ(bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EchoTest,
    ::testing::Values(EchoRow{"AdapterWithoutEchoSuppression", false, "19200,e,8,1", true},
                      EchoRow{"AdapterAtAnotherSetting", false, "9600,n,8,1", false},
                      EchoRow{"LoopbackPlug", true, "19200,e,8,1", false},
                      EchoRow{"LoopbackPlugAtAnotherSetting", true, "9600,n,8,1", false}),
    [](const auto& info) { return std::string(info.param.name); });

class S01LeadTest : public FaultTest, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(S01LeadTest, ReplyComesUnderThatLeadAndChecks) {
  StartWith([](Faults& f) { f.s01Lead = GetParam(); });
  tool_->Send(kModuleLead, "S01");
  // Ask is not used for this command because it waits for a reply under kModuleLead.
  const auto reply = tool_->ReadReply(GetParam(), kReplyWait);
  ASSERT_TRUE(reply);
  EXPECT_EQ(FrameText(*reply).substr(1, 11), "S01KV500123");
  EXPECT_TRUE(reply->CheckReplyChecksum());
  EXPECT_TRUE(Ask("V01"));  // only "S01" changes
}

INSTANTIATE_TEST_SUITE_P(Leads, S01LeadTest,
                         ::testing::Values(kReaderReplyLead, std::uint8_t{0x02}),
                         [](const auto& info) {
                           return info.param == kReaderReplyLead ? "ReadersLead" : "OtherLead";
                         });

struct LossRow {
  const char* name;
  double rate;
  std::uint32_t seed;
};

void PrintTo(const LossRow& row, std::ostream* os) {
  *os << row.name;
}

class LoseRateTest : public FaultTest, public ::testing::WithParamInterface<LossRow> {};

// The commands lost are those the seed's draws name, so a tool's count can be checked.
TEST_P(LoseRateTest, LosesTheCommandsTheSeedNames) {
  constexpr int kCommands = 16;
  StartWith([](Faults& f) {
    f.loseRate = GetParam().rate;
    f.seed = GetParam().seed;
  });
  // A second generator with the same rate and seed predicts the simulator's losses. The two stay
  // in step because a command takes one draw; an additional command before or inside the loop
  // would shift them apart.
  AnswerLoss expected(GetParam().rate, GetParam().seed);
  for (int i = 0; i < kCommands; ++i) {
    EXPECT_EQ(Ask().has_value(), !expected.NextLost()) << "command " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, LoseRateTest,
                         ::testing::Values(LossRow{"Never", 0.0, 1}, LossRow{"Always", 1.0, 1},
                                           LossRow{"AQuarter", 0.25, 7},
                                           LossRow{"HalfOtherSeed", 0.5, 12345}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerLossTest, ASeedGivesTheSameLossesAndAboutItsRate) {
  constexpr int kDraws = 4000;
  AnswerLoss first(0.25, 7);
  AnswerLoss again(0.25, 7);
  AnswerLoss other(0.25, 8);
  int lost = 0;
  int differ = 0;
  for (int i = 0; i < kDraws; ++i) {
    const bool drawn = first.NextLost();
    EXPECT_EQ(drawn, again.NextLost());
    differ += drawn != other.NextLost() ? 1 : 0;
    lost += drawn ? 1 : 0;
  }
  // A rate of 0.25 over 4000 draws expects 1000 losses; the tolerance is 200, so 800 to 1200 pass.
  EXPECT_NEAR(lost, kDraws / 4, kDraws / 20);
  EXPECT_GT(differ, 0);
}

TEST_F(FaultTest, DelayHoldsEveryReplyBack) {
  constexpr auto kDelay = 120ms;
  StartWith([&](Faults& f) { f.delay = kDelay; });
  const auto sent = std::chrono::steady_clock::now();
  tool_->Send(kModuleLead, "S01");
  const auto reply = tool_->ReadReply(kModuleLead, kReplyWait + kDelay);
  const auto took = std::chrono::steady_clock::now() - sent;
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->CheckReplyChecksum());
  EXPECT_GE(took, kDelay);
  EXPECT_LT(took, kDelay + kReplyWait);  // generous: the machine is shared
}

TEST_F(FaultTest, UnansweredCommandsGetNothingWhileOthersAreAnswered) {
  StartWith([](Faults& f) { f.unanswered = {"G06"}; });
  EXPECT_TRUE(Ask("V01"));
  EXPECT_FALSE(Ask("G06"));
  EXPECT_TRUE(Ask("S01"));
}

TEST_F(FaultTest, RecordsEveryFrameWithItsTimeAndSetting) {
  StartWith();
  const auto before = std::chrono::steady_clock::now();
  Ask("S01");
  Ask("NOPE");
  const auto frames = sim_->Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].bytes, BuildFrame(kModuleLead, "S01"));
  EXPECT_TRUE(frames[0].answered);
  // The frame itself is sound, so the missing answer comes from the command and not from the
  // checksum.
  EXPECT_TRUE(frames[1].checksumOk);
  EXPECT_FALSE(frames[1].answered);  // an unknown command
  EXPECT_LE(before, frames[0].crTime);
  EXPECT_LE(frames[0].crTime, frames[1].crTime);
  EXPECT_EQ(LineSettingText(*frames[1].toolSetting), "19200,e,8,1");
  sim_->ClearFrames();
  EXPECT_TRUE(sim_->Frames().empty());
}

TEST_F(FaultTest, InjectedBytesReachTheTool) {
  StartWith();
  ASSERT_TRUE(sim_->InjectBytes("junk\x0D"));
  const auto bytes = tool_->ReadFor(kQuiet);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "junk\x0D");
}

TEST_F(FaultTest, ToolCloseAndReopenDoesNotHangThePtyUp) {
  StartWith();
  // The old side is closed before the new one opens. Assigning directly would open the second
  // first, and the pty would skip the moment without a tool that this test is about.
  tool_.reset();
  tool_ = std::make_unique<ToolSide>(sim_->DevicePath(), "19200,e,8,1");
  ASSERT_TRUE(tool_->ok());
  EXPECT_TRUE(Ask());
}

TEST_F(FaultTest, UnplugGivesTheToolAHangup) {
  StartWith();
  sim_->Unplug();
  EXPECT_TRUE(sim_->Unplugged());
  pollfd p{tool_->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
  std::uint8_t byte = 0;
  const ssize_t got = ::read(tool_->fd(), &byte, 1);
  // A hung-up terminal may give end of file or EIO, and either counts as the hangup.
  EXPECT_TRUE(got == 0 || (got < 0 && errno == EIO));
  EXPECT_FALSE(sim_->InjectBytes("x"));
}

}  // namespace
}  // namespace korvel::sim

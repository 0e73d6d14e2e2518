// The simulated module's line faults on the ports in memory, as the simulator gives them on
// a pty: what comes back for one "S01", and when.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "link/frame.h"
#include "tests/support/fake_module_backend.h"
#include "tests/support/fake_port_map.h"
#include "tests/support/module_contents.h"

namespace korvel::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Sends one probe to a module held in memory and checks which bytes come back and when the first
// of them arrives, for each line fault. The test and the port share one virtual clock, so delays
// are exact numbers and can be compared for equality. SendOnce does the whole exchange, from
// opening the port to closing it, and both tests go through it. The second test repeats the
// exchange to follow a seeded sequence of lost answers.
constexpr std::int32_t kPort = 5;
constexpr std::uint32_t kListenMs = 300;  // beyond the reply window and any delay below

// What the port gives back within kListenMs of one frame, and the time of its first byte.
struct Heard {
  Bytes bytes;
  // Empty when nothing was heard, which keeps silence apart from a first byte at 0 ms.
  std::optional<std::uint32_t> firstAt;
};

Heard SendOnce(FakeModuleBackend& ports, VirtualClock& clock, const Bytes& frame) {
  const PortOpenResult opened = ports.Open(FakePortMap().Resolve(PortId::Com(kPort)));
  EXPECT_FALSE(opened.error);
  ports.ApplyLineSetting(opened.handle, "19200,e,8,1");
  // Taken before the write, so a delay is counted from the sending of the frame.
  const std::uint32_t start = clock.timeGetTime();
  ports.Write(opened.handle, frame.data(), frame.size());
  Heard heard;
  // Listens for the full time even after a complete reply, so surplus bytes are caught too. With a
  // silent module the loop ends only because the port calls move the clock on.
  while (clock.timeGetTime() - start < kListenMs) {
    std::uint8_t byte = 0;
    if (ports.ReadByte(opened.handle, byte)) {
      // value_or keeps the time once it is set, so later bytes do not move it.
      heard.firstAt = heard.firstAt.value_or(clock.timeGetTime() - start);
      heard.bytes.push_back(byte);
    } else {
      ports.WaitReadable(opened.handle, std::chrono::milliseconds(kListenMs));
    }
  }
  ports.Close(opened.handle);
  return heard;
}

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct LineRow {
  const char* name;
  sim::Faults faults;
  Bytes expected;
  std::uint32_t firstAtMs;
};

void PrintTo(const LineRow& row, std::ostream* os) {
  *os << row.name;
}

const Bytes kProbe = BuildFrame(kModuleLead, "S01");
const Bytes kReply = BuildFrame(kModuleLead, "S01KV500123");

class InMemoryLineTest : public testing::TestWithParam<LineRow> {};

TEST_P(InMemoryLineTest, GivesWhatTheSimulatorGives) {
  VirtualClock clock;
  FakeModuleBackend ports(clock);
  ports.AddModule(kPort, {}, GetParam().faults);
  const Heard heard = SendOnce(ports, clock, kProbe);
  EXPECT_EQ(heard.bytes, GetParam().expected);
  // Must stop the test here, as the next line reads the optional.
  ASSERT_TRUE(heard.firstAt);
  EXPECT_EQ(*heard.firstAt, GetParam().firstAtMs);
}

// An echo comes back at once even when the reply is late: with both faults the first byte is the
// echo at 0 ms, while the delay alone gives 40. A loopback plug returns the probe and no reply.
INSTANTIATE_TEST_SUITE_P(Faults, InMemoryLineTest,
                         testing::Values(LineRow{"Plain", {}, kReply, 0},
                                         LineRow{"Echoing", Echoing(), Joined(kProbe, kReply), 0},
                                         LineRow{"LoopbackPlug", LoopbackPlug(), kProbe, 0},
                                         LineRow{"ReadersLead", ProbeReplyLead(kReaderReplyLead),
                                                 BuildFrame(kReaderReplyLead, "S01KV500123"), 0},
                                         LineRow{"Delayed", Delayed(40ms), kReply, 40},
                                         LineRow{"EchoingDelayed",
                                                 [] {
                                                   // Two faults are combined in a lambda because the
                                                   // row needs them as a single expression.
                                                   sim::Faults faults = Echoing();
                                                   faults.delay = 40ms;
                                                   return faults;
                                                 }(),
                                                 Joined(kProbe, kReply), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InMemoryLossTest, LosesTheCommandsTheSeedNames) {
  VirtualClock clock;
  FakeModuleBackend ports(clock);
  ports.AddModule(kPort, {}, LosingAnswers(0.5, 99));
  // A second generator with the same rate and seed predicts the losses. It must be asked exactly
  // once for each probe, or the two sequences drift apart. The backend is kept for all twelve
  // rounds, so opening and closing the port must not restart its sequence.
  sim::AnswerLoss expected(0.5, 99);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(SendOnce(ports, clock, kProbe).bytes.empty(), expected.NextLost()) << i;
  }
}

}  // namespace
}  // namespace korvel::test

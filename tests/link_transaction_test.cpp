// Command transactions of the link on a port in memory and a virtual clock: every
// way a transaction ends, in milliseconds of real time.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "link/frame.h"
#include "link/module_link.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/test_clocks.h"

namespace korvel {
namespace {

using Bytes = test::FakeSerialPort::Bytes;

// The fake port answers to this number; kPort + 1 serves below as a number that leads to no
// device.
constexpr std::int32_t kPort = 3;

Bytes Reply(std::uint8_t lead, std::string_view text) {
  return BuildFrame(lead, text);
}

// A reply as LastReply() keeps it: the whole frame, lead to CR.
std::string Text(const Bytes& frame) {
  // Bytes are copied one for one, so check characters and CR take part in the comparison.
  return std::string(frame.begin(), frame.end());
}

// The same reply with its low check character off by one.
Bytes WithBadCheck(Bytes frame) {
  // CR is the last byte, so size() - 2 is the low check character. Flipping its lowest bit always
  // changes it, and the frame keeps its length and its end.
  frame[frame.size() - 2] ^= 0x01;
  return frame;
}

enum class Peer { Answers, Silent, WrongCheck, Streams, RefusesWrites, NeverOpened };

// A link and its port set up for one kind of peer. The peer is installed before the port is
// opened, so the link is ready for a transaction as soon as construction ends.
struct LinkOnFakePort {
  explicit LinkOnFakePort(Peer peer) : port(clock, PortId::Com(kPort)) {
    const Bytes reply = Reply(kModuleLead, "S01KV500123");
    switch (peer) {
      case Peer::Answers:
        // The reply is captured by copy because the local one is gone when the constructor
        // returns, while the port calls the peer later.
        port.SetPeer([reply](const Bytes&) { return reply; });
        break;
      case Peer::WrongCheck:
        port.SetPeer([reply](const Bytes&) { return WithBadCheck(reply); });
        break;
      case Peer::Streams:
        port.Stream(0x55);
        break;
      case Peer::RefusesWrites:
        port.RefuseWrites();
        break;
      case Peer::Silent:
      case Peer::NeverOpened:
        break;
    }
    if (peer != Peer::NeverOpened) {
      // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot be
      // used in a constructor.
      EXPECT_TRUE(link.OpenCommPort(kPort, "19200,e,8,1"));
    }
  }

  // Members are built in this order: the port takes the clock, and the link takes port, map and
  // clock. The link must stay last, so that it is also destroyed before what it refers to.
  test::VirtualClock clock;
  test::FakeSerialPort port;
  test::FakePortMap map;
  ModuleLink link{port, map, clock, Trace(false)};
};

struct EndCase {
  const char* name;
  Peer peer;
  std::optional<TransactError> error;  // nothing: answered
  std::uint32_t atLeastMs;             // virtual time the transaction must take
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class TransactionEndTest : public testing::TestWithParam<EndCase> {};

// Besides the error itself, this holds ok() to mean that no error is set, and the reply to be
// empty after a failure.
TEST_P(TransactionEndTest, TellsHowItEnded) {
  LinkOnFakePort line(GetParam().peer);
  const TransactResult result = line.link.ModuleTransactResult("S01");
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_EQ(result.ok(), !GetParam().error.has_value());
  EXPECT_EQ(result.reply, result.ok() ? Text(Reply(kModuleLead, "S01KV500123")) : "");
  // The clock starts at 0 and opening takes no virtual time, so the reading is the length of the
  // transaction.
  EXPECT_GE(line.clock.timeGetTime(), GetParam().atLeastMs);
  // However it ends, the line gets the same pauses: 1 ms per byte, 5 ms after the text.
  EXPECT_EQ(line.clock.sleeps(), (std::vector<std::uint32_t>{1, 5, 1, 1, 1}));
}

TEST_P(TransactionEndTest, TheBoolFormAgreesAndKeepsItsReply) {
  LinkOnFakePort line(GetParam().peer);
  EXPECT_EQ(line.link.ModuleTransact("S01"), !GetParam().error.has_value());
  // After a failure just the false result is checked; what LastReply() then holds is left open
  // here.
  if (!GetParam().error) {
    EXPECT_EQ(line.link.LastReply(), Text(Reply(kModuleLead, "S01KV500123")));
    // The count covers the whole frame: lead, 11 characters of text, two check characters and CR
    // make 15.
    EXPECT_EQ(line.link.ReplyCount(),
              static_cast<std::int32_t>(Reply(kModuleLead, "S01KV500123").size()));
  }
}

// The 9 is the sum of the sending pauses, 1 + 5 + 1 + 1 + 1 ms. A wrong check ends the transaction
// without waiting further, whereas a refused write or a port never opened still takes the 250 ms
// reply window. A stream that does not pause is cut off by a cap of 2000 ms.
INSTANTIATE_TEST_SUITE_P(Ends, TransactionEndTest,
                         testing::Values(EndCase{.name = "answered",
                                                 .peer = Peer::Answers,
                                                 .error = std::nullopt,
                                                 .atLeastMs = 9},
                                         EndCase{.name = "silent",
                                                 .peer = Peer::Silent,
                                                 .error = TransactError::Silent,
                                                 .atLeastMs = 9 + 250},
                                         EndCase{.name = "bad_check",
                                                 .peer = Peer::WrongCheck,
                                                 .error = TransactError::BadCheck,
                                                 .atLeastMs = 9},
                                         EndCase{.name = "stream_cap",
                                                 .peer = Peer::Streams,
                                                 .error = TransactError::StreamCap,
                                                 .atLeastMs = 9 + 2000},
                                         EndCase{.name = "write_failed",
                                                 .peer = Peer::RefusesWrites,
                                                 .error = TransactError::WriteFailed,
                                                 .atLeastMs = 9 + 250},
                                         EndCase{.name = "not_open",
                                                 .peer = Peer::NeverOpened,
                                                 .error = TransactError::NotOpen,
                                                 .atLeastMs = 9 + 250}),
                         [](const auto& info) { return info.param.name; });

TEST(TransactionWireTest, WritesTheFrameAfterAPurge) {
  LinkOnFakePort line(Peer::Answers);
  ASSERT_TRUE(line.link.ModuleTransactResult("S01").ok());
  // The port's whole output is compared, so a repeated or extra byte would fail as well.
  EXPECT_EQ(line.port.written(), BuildFrame(kModuleLead, "S01"));
  // One purge in total, counted over the opening and the transaction together.
  EXPECT_EQ(line.port.purges(), 1);
}

// The module's frame is well formed and arrives first, so a link that took the first complete
// frame would return the wrong reply. It has to go by the lead and keep reading.
TEST(TransactionWireTest, AReaderCommandWaitsForAReaderReply) {
  LinkOnFakePort line(Peer::Silent);
  line.port.SetPeer([](const Bytes&) {
    Bytes both = Reply(kModuleLead, "A00F");  // a module frame is not the reader's reply
    const Bytes reader = Reply(kReaderReplyLead, "A00F0123");
    both.insert(both.end(), reader.begin(), reader.end());
    return both;
  });
  const TransactResult result = line.link.ReaderTransactResult("A00F");
  // The message is evaluated only when the assertion fails, and then the error is set, so reading
  // through it is valid.
  ASSERT_TRUE(result.ok()) << static_cast<int>(*result.error);
  // Commands to the reader and replies from it have different leads, so the frame sent is checked
  // against the command's lead.
  EXPECT_EQ(line.port.written(), BuildFrame(kReaderCommandLead, "A00F"));
  EXPECT_EQ(result.reply, Text(Reply(kReaderReplyLead, "A00F0123")));
}

// The table above gives just a lower bound; this pins the exact end at 9 + 251 = 260 ms. Closing
// the window at 250 ms sharp would give 259 and fail.
TEST(TransactionWireTest, TheReplyWindowEndsJustAfter250Ms) {
  LinkOnFakePort line(Peer::Silent);
  const std::uint32_t sent = 9;  // the frame's own pauses
  EXPECT_EQ(line.link.ModuleTransactResult("S01").error, TransactError::Silent);
  EXPECT_EQ(line.clock.timeGetTime(), sent + 251);  // the first idle read past 250 ms
}

struct OpenCase {
  const char* name;
  std::int32_t port;
  // Empty means that the port itself would agree to open, so the failure has to come from the
  // number asked for.
  std::optional<PortError> refusal;  // what the port says to an open
  PortErrorKind kind;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class OpenRefusedTest : public testing::TestWithParam<OpenCase> {};

// The open returns a plain false, and the reason has to be fetched from the link afterwards. The
// link must also count as closed.
TEST_P(OpenRefusedTest, KeepsWhyForTheCaller) {
  test::VirtualClock clock;
  test::FakeSerialPort port(clock, PortId::Com(kPort));
  if (GetParam().refusal) {
    port.RefuseOpen(*GetParam().refusal);
  }
  const test::FakePortMap map;
  ModuleLink link(port, map, clock, Trace(false));
  EXPECT_FALSE(link.OpenCommPort(GetParam().port, "19200,e,8,1"));
  ASSERT_TRUE(link.LastOpenError().has_value());
  EXPECT_EQ(link.LastOpenError()->kind, GetParam().kind);
  EXPECT_FALSE(link.IsOpen());
}

// The unmapped case asks for port 4 while the fake port is number 3, and must be told apart from a
// port that exists but is busy or forbidden.
INSTANTIATE_TEST_SUITE_P(Refusals, OpenRefusedTest,
                         testing::Values(OpenCase{.name = "unmapped",
                                                  .port = kPort + 1,
                                                  .refusal = std::nullopt,
                                                  .kind = PortErrorKind::NoDevice},
                                         OpenCase{.name = "busy",
                                                  .port = kPort,
                                                  .refusal = PortError{PortErrorKind::Busy},
                                                  .kind = PortErrorKind::Busy},
                                         OpenCase{.name = "permission",
                                                  .port = kPort,
                                                  .refusal = PortError{PortErrorKind::Permission},
                                                  .kind = PortErrorKind::Permission}),
                         [](const auto& info) { return info.param.name; });

TEST(OpenTest, ASuccessfulOpenForgetsTheLastRefusal) {
  test::VirtualClock clock;
  test::FakeSerialPort port(clock, PortId::Com(kPort));
  const test::FakePortMap map;
  ModuleLink link(port, map, clock, Trace(false));
  // This failure comes first on purpose: it leaves an error behind that the successful open then
  // has to clear.
  EXPECT_FALSE(link.OpenCommPort(kPort + 1, "19200,e,8,1"));
  EXPECT_TRUE(link.OpenCommPort(kPort, "19200,e,8,1"));
  EXPECT_FALSE(link.LastOpenError().has_value());
}

// The counts are the open port's, as its driver gives them; a closed link has none to give.
TEST(LineErrorsTest, TheLinkGivesTheOpenPortsCounts) {
  test::VirtualClock clock;
  test::FakeSerialPort port(clock, PortId::Com(kPort));
  const test::FakePortMap map;
  ModuleLink link(port, map, clock, Trace(false));
  // Four different numbers, so that two counts swapped on the way would be noticed.
  const LineErrorCounts counts{.framing = 3, .parity = 2, .overrun = 1, .breaks = 4};
  port.SetLineErrors(counts);
  // The port already has counts to give, so the empty result comes from the link being closed.
  EXPECT_EQ(link.ReadLineErrors(), std::nullopt);
  ASSERT_TRUE(link.OpenCommPort(kPort, "19200,e,8,1"));
  EXPECT_EQ(link.ReadLineErrors(), counts);
  port.SetLineErrors(std::nullopt);  // a driver without counters
  // The link is still open here: an empty result can also mean a driver that does not count, not
  // just a closed port.
  EXPECT_EQ(link.ReadLineErrors(), std::nullopt);
  // The counts are put back before closing; otherwise the last check would pass because of the
  // missing counters and prove nothing about the close.
  port.SetLineErrors(counts);
  link.CloseCommPort();
  EXPECT_EQ(link.ReadLineErrors(), std::nullopt);
}

}  // namespace
}  // namespace korvel

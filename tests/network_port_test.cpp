// A port behind a device server played in this process: the line setting is acknowledged
// before the first byte leaves and must be the one asked for, 0xFF goes out doubled, every
// wait on the server ends at its bound or at a stop, and a name's addresses are tried in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/detail/network_port/rfc2217.h"
#include "platform/detail/network_port/tcp_socket.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"
#include "tests/support/device_server.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;
using Then = test::ServerScript::Then;
using namespace rfc2217;

constexpr char kSetting[] = "19200,n,8,1";
// A stop is asked this long after the wait began; the wait must end well within 100 ms of it.
constexpr auto kStopAfter = 150ms;
// What "well within" may take on a machine busy with builds.
constexpr auto kStopSlack = 250ms;

class OneAddressMap final : public PortMap {
 public:
  explicit OneAddressMap(std::string address) : address_(std::move(address)) {}
  std::string DevicePath(std::int32_t n) const override { return n == 1 ? address_ : ""; }

 private:
  std::string address_;
};

// True from `after` past its making on.
StopRequest StopAfter(std::chrono::milliseconds after) {
  return [at = SteadyClock::now() + after] { return SteadyClock::now() >= at; };
}

std::chrono::milliseconds Since(SteadyClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
}

// The port behind `address`, open; its backend and handle.
struct OpenPort {
  OpenPort(const std::string& address, StopRequest stop = {})
      : map(address),
        backend(MakeSerialPortBackend(std::move(stop))),
        opened(backend->Open(map.Resolve(PortId::Com(1)))) {}
  ~OpenPort() {
    if (!opened.error)
      backend->Close(opened.handle);
  }
  OneAddressMap map;
  std::unique_ptr<SerialPortBackend> backend;
  PortOpenResult opened;
};

TEST(NetworkPortTest, SendsNoByteBeforeTheServerAcknowledgedTheLineSetting) {
  test::ScriptedServer server({.ackDelay = 100ms});
  {
    OpenPort port(server.Address());
    ASSERT_FALSE(port.opened.error);
    EXPECT_TRUE(port.backend->ApplyLineSetting(port.opened.handle, kSetting));
    const std::uint8_t ff = 0xFF;
    EXPECT_TRUE(port.backend->Write(port.opened.handle, &ff, 1));
  }
  // The server has read all once the client is gone.
  std::this_thread::sleep_for(100ms);
  const test::ScriptedServer::Heard heard = server.heard();
  Bytes expected = Opening();
  const auto purge = ComPortCommand(Command::PurgeData, Bytes{kPurgeBoth});
  expected.insert(expected.end(), purge.begin(), purge.end());
  const auto setting = LineSettingCommands(*ParseLineSetting(kSetting));
  expected.insert(expected.end(), setting.begin(), setting.end());
  expected.insert(expected.end(), {0xFF, 0xFF});
  EXPECT_EQ(heard.bytes, expected);
  EXPECT_GE(heard.dataCame, heard.acknowledged);
}

// A device server keeps its line's errors to itself.
TEST(NetworkPortTest, ItsLineErrorsAreNotCounted) {
  test::ScriptedServer server({});
  OpenPort port(server.Address());
  ASSERT_FALSE(port.opened.error);
  EXPECT_EQ(port.backend->ReadLineErrors(port.opened.handle), std::nullopt);
}

// ser2net greets a client it turns away before saying why; a client that answers the greeting
// after the reset still reads the words that came before it.
TEST(NetworkPortTest, AServerThatTurnsTheClientAwayIsBusy) {
  test::ScriptedServer server({.turnAway = true});
  OpenPort port(server.Address());
  ASSERT_TRUE(port.opened.error);
  EXPECT_EQ(port.opened.error->kind, PortErrorKind::Busy) << PortErrorText(*port.opened.error);
}

struct RefusalCase {
  const char* name;
  test::ServerScript script;
  PortErrorKind kind;
  const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class LineSettingRefusal : public testing::TestWithParam<RefusalCase> {};

// A server that set another value, or none, leaves no line at the setting: said with why.
TEST_P(LineSettingRefusal, FailsTheSettingWithTheServersAnswer) {
  const RefusalCase& c = GetParam();
  test::ScriptedServer server(c.script);
  OpenPort port(server.Address());
  ASSERT_FALSE(port.opened.error);
  EXPECT_FALSE(port.backend->ApplyLineSetting(port.opened.handle, kSetting));
  const std::optional<PortError> refusal = port.backend->LineSettingRefusal(port.opened.handle);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind, c.kind);
  EXPECT_EQ(PortErrorText(*refusal), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, LineSettingRefusal,
    testing::Values(RefusalCase{.name = "BaudRateZero",
                                .script = {.wrongValue = Command::SetBaudRate},
                                .kind = PortErrorKind::Other,
                                .reason = "the device server acknowledged baud rate 0, not 19200"},
                    RefusalCase{.name = "FiveDataBits",
                                .script = {.wrongValue = Command::SetDataSize},
                                .kind = PortErrorKind::Other,
                                .reason = "the device server acknowledged data bits 5, not 8"},
                    RefusalCase{.name = "OddParity",
                                .script = {.wrongValue = Command::SetParity},
                                .kind = PortErrorKind::Other,
                                .reason = "the device server acknowledged parity odd, not none"},
                    RefusalCase{
                        .name = "NoAcknowledgement",
                        .script = {.answerLineSetting = false},
                        .kind = PortErrorKind::NoDevice,
                        .reason = "the device server did not acknowledge the line setting within "
                                  "1000 ms"}),
    [](const auto& info) { return info.param.name; });

struct StopCase {
  const char* name;
  test::ServerScript script;
  bool silent;  // a listener that never takes the connection, instead of the server
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class StopOnTheServer : public testing::TestWithParam<StopCase> {};

// Connect, opening and line setting each wait up to a second; a stop ends each at once, with
// the system's "interrupted" as the reason.
TEST_P(StopOnTheServer, EndsTheWaitAtOnce) {
  const StopCase& c = GetParam();
  test::ScriptedServer server(c.script);
  const test::SilentListener silent;
  const std::string address =
      c.silent ? "rfc2217://127.0.0.1:" + std::to_string(silent.port()) : server.Address();
  const auto start = SteadyClock::now();
  OpenPort port(address, StopAfter(kStopAfter));
  std::optional<PortError> error = port.opened.error;
  if (!error) {
    EXPECT_FALSE(port.backend->ApplyLineSetting(port.opened.handle, kSetting));
    error = port.backend->LineSettingRefusal(port.opened.handle);
  }
  EXPECT_LT(Since(start), kStopAfter + kStopSlack);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, GiveUpError(SocketGiveUp::Interrupted));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, StopOnTheServer,
    testing::Values(StopCase{.name = "Connect", .script = {}, .silent = true},
                    StopCase{
                        .name = "OpeningsPurge", .script = {.answerPurge = false}, .silent = false},
                    StopCase{.name = "LineSetting", .script = {.ackDelay = 5s}, .silent = false}),
    [](const auto& info) { return info.param.name; });

// A line that never pauses: the purge drops a bounded part of it and returns, and the bytes
// that follow are the line's again; once a stop is asked for, none are taken.
TEST(NetworkPortTest, APurgeOfAnEndlessStreamReturnsAtOnce) {
  test::ScriptedServer server({.then = Then::Stream});
  std::atomic<bool> stop{false};
  OpenPort port(server.Address(), [&stop] { return stop.load(); });
  ASSERT_FALSE(port.opened.error);
  ASSERT_TRUE(port.backend->ApplyLineSetting(port.opened.handle, kSetting));
  ASSERT_TRUE(server.WaitForTrouble(5s));
  std::this_thread::sleep_for(100ms);  // the socket full of the stream
  const auto start = SteadyClock::now();
  EXPECT_TRUE(port.backend->Purge(port.opened.handle));
  EXPECT_LT(Since(start), 100ms);
  std::uint8_t byte = 0;
  bool read = false;
  for (int i = 0; i < 500 && !read; ++i)
    read = port.backend->ReadByte(port.opened.handle, byte);
  EXPECT_TRUE(read);
  EXPECT_EQ(byte, 0x55);
  stop = true;
  EXPECT_FALSE(port.backend->ReadByte(port.opened.handle, byte));
}

// A name with two addresses, the first of which never answers: the second gets its share of
// the limit and takes the connection.
TEST(ConnectTest, TriesEveryAddressOfANameInTurn) {
  const test::SilentListener silent("::1");
  test::ScriptedServer server({}, "127.0.0.1", silent.port());
  const auto start = SteadyClock::now();
  const SocketConnectResult connected = ConnectTcp(
      [port = silent.port()] {
        ResolvedHost both = ResolveHost("::1", port);
        both.addresses.push_back(ResolveHost("127.0.0.1", port).addresses.at(0));
        return both;
      },
      1000ms, {});
  EXPECT_FALSE(connected.error);
  EXPECT_GE(Since(start), 400ms);  // the silent address had its half
  EXPECT_LT(Since(start), 1000ms);
  CloseSocket(connected.handle);
}

// A lookup that takes as long as a DNS server that never answers: given up at the limit, or
// at once on a stop; the lookup ends on its own afterwards.
TEST(ConnectTest, AnUnansweredLookupEndsAtTheLimitOrAtAStop) {
  const auto unanswered = [] {
    std::this_thread::sleep_for(3s);
    return ResolvedHost{.addresses = {}, .error = PortError{PortErrorKind::NoDevice}};
  };
  auto start = SteadyClock::now();
  SocketConnectResult connected = ConnectTcp(unanswered, 500ms, {});
  EXPECT_LT(Since(start), 500ms + kStopSlack);
  ASSERT_TRUE(connected.error);
  EXPECT_EQ(*connected.error, GiveUpError(SocketGiveUp::TimedOut));
  start = SteadyClock::now();
  connected = ConnectTcp(unanswered, 1000ms, StopAfter(kStopAfter));
  EXPECT_LT(Since(start), kStopAfter + kStopSlack);
  ASSERT_TRUE(connected.error);
  EXPECT_EQ(*connected.error, GiveUpError(SocketGiveUp::Interrupted));
}

}  // namespace
}  // namespace korvel

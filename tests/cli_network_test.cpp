// korvel-cli on modules behind a real serial device server (ser2net on loopback, serving a
// simulated module's pty): found over RFC 2217 at the setting the client sets, reached over
// raw TCP, and refused, silent, busy and dropped connections told as a port's are.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/device_server.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using test::CliResult;

constexpr std::int32_t kNetworkPort = 5;

// A module at `setting` behind ser2net, whose line starts at `serverSetting`; COM5 names
// the server's address in the port map.
class ModuleBehindServer : public testing::Test {
 protected:
  void Start(const std::string& setting, const std::string& serverSetting,
             sim::ModuleContent content = {}) {
    content.setting = setting;
    module_ = sim::ModuleSimulator::Start(content);
    ASSERT_TRUE(module_);
    std::string why;
    server_ = test::DeviceServer::Start(module_->DevicePath(), serverSetting, home_.path(), why);
    if (!server_ && test::Ser2netPath().empty())
      GTEST_SKIP() << why;
    ASSERT_TRUE(server_) << why;
  }
  void MapTo(const std::string& address) {
    test::WriteRegistryFile(settingsFile(), {{kNetworkPort, address}}, std::nullopt);
  }
  std::filesystem::path settingsFile() const { return home_.path() / "VORDA" / "KORVEL_Tools.reg"; }
  CliResult Run(const Texts& arguments) { return test::RunCli(arguments, home_.path()); }

  test::TempDir home_;
  std::unique_ptr<sim::ModuleSimulator> module_;
  std::unique_ptr<test::DeviceServer> server_;
};

// The server starts its line at 4800: the module at 9600 answers only once the client's
// SET-BAUDRATE reached the pty, and the sweep passes 4800 first.
TEST_F(ModuleBehindServer, ScanAllFindsTheModuleOverRfc2217AtTheSettingItSet) {
  Start("9600,n,8,1", "4800n81");
  MapTo(server_->Rfc2217Address());
  const CliResult result = Run({"--json", "scan", "--all", "--no-lock"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\"port\":5,\"device\":\"" + server_->Rfc2217Address() +
                            "\",\"setting\":\"9600,n,8,1\",\"serial\":\"KV500123\""),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\"found\":1"), std::string::npos) << result.out;
  const Texts settings = test::ToolSettingsOf(*module_);
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings.front(), "4800,n,8,1");  // unanswered: the server's line followed the client
  EXPECT_EQ(settings.back(), "9600,n,8,1");
}

// 0xFF in a reply travels doubled and arrives as one byte; raw TCP says in the trace that
// the line is the server's own.
TEST_F(ModuleBehindServer, ReachesTheModuleOverRawTcpAndRfc2217WithFFInAReply) {
  sim::ModuleContent content;
  content.customerText = "VORDA \xFF\xFF CUSTOMER 00000042 \xFF\xFF\xFF";
  Start("19200,n,8,1", "19200n81", content);
  for (const std::string& address : {server_->RawAddress(), server_->Rfc2217Address()}) {
    MapTo(address);
    // Both addresses serve one pty: the second finds it busy until ser2net has closed it
    // behind the first (a server with one address per line has no such wait).
    CliResult result;
    for (int attempt = 0; attempt < 20; ++attempt) {
      result = Run({"--json", "--trace", "info", "--port", "5", "--setting", "19200,n,8,1"});
      if (result.err.find("busy") == std::string::npos)
        break;
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(result.status, 0) << address << "\n" << result.err;
    EXPECT_NE(result.out.find("VORDA \u00FF\u00FF CUSTOMER 00000042 \u00FF\u00FF\u00FF"),
              std::string::npos)
        << address << "\n"
        << result.out;
    const bool raw = address.starts_with("tcp://");
    EXPECT_EQ(result.err.find("the line setting is the server's own") != std::string::npos, raw)
        << result.err;
  }
}

// A client of another program that the server has given its line: greeted, and not turned
// away (as it would be while the server still closes the device of an earlier client).
UniqueFd HoldTheLine(std::uint16_t port) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    UniqueFd client = test::ConnectLoopback(port);
    std::string said;
    pollfd readable{client.get(), POLLIN, 0};
    char bytes[256];
    ssize_t got = 1;
    while (got > 0 && ::poll(&readable, 1, 100) == 1) {
      got = ::recv(client.get(), bytes, sizeof bytes, 0);
      said.append(bytes, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    if (got > 0 && !said.empty() && said.find("in use") == std::string::npos)
      return client;
    std::this_thread::sleep_for(50ms);
  }
  return UniqueFd();
}

// Another client on the server: busy, at once, in `ports` as in a command.
TEST_F(ModuleBehindServer, ASecondClientFindsTheServerBusy) {
  Start("19200,n,8,1", "19200n81");
  MapTo(server_->Rfc2217Address());
  const UniqueFd other = HoldTheLine(server_->rfc2217Port());
  ASSERT_TRUE(other.valid());
  const CliResult ports = Run({"--json", "ports"});
  EXPECT_NE(ports.out.find("{\"port\":5,\"device\":\"" + server_->Rfc2217Address() +
                           "\",\"exists\":true,\"terminal\":null,\"state\":\"busy\""),
            std::string::npos)
      << ports.out;
  const CliResult info = Run({"info", "--port", "5", "--setting", "19200,n,8,1"});
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.err.find("busy"), std::string::npos) << info.err;
  EXPECT_TRUE(module_->Frames().empty());
}

// A server that goes away while cards are read: the line is gone, as with an adapter pulled out.
TEST_F(ModuleBehindServer, AConnectionThatDropsIsAnAdapterPulledOut) {
  sim::ModuleContent content;
  content.card = "0A1B2C3D";
  Start("19200,n,8,1", "19200n81", content);
  MapTo(server_->Rfc2217Address());
  test::CliProcess cards({"read-cards", "--port", "5", "--setting", "19200,n,8,1"}, home_.path());
  ASSERT_TRUE(cards.WaitForOutput("0A1B2C3D", 5s));
  server_->Kill();
  const CliResult result = cards.Finish(5s);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("the device is gone"), std::string::npos) << result.err;
}

// An address is stored as it is; a malformed one changes nothing.
TEST(AssignAddress, StoresAnAddressAndRefusesAMalformedOne) {
  test::TempDir home;
  const std::filesystem::path file = home.path() / "VORDA" / "KORVEL_Tools.reg";
  test::WriteRegistryFile(file, {}, std::nullopt);
  const CliResult assigned =
      test::RunCli({"ports", "--assign", "COM5", "rfc2217://10.0.0.20:2001"}, home.path());
  EXPECT_EQ(assigned.status, 0) << assigned.err;
  EXPECT_EQ(assigned.out, "COM5 is now rfc2217://10.0.0.20:2001\n");
  EXPECT_NE(test::FileBytes(file).find("\"COM5\"=\"rfc2217://10.0.0.20:2001\""), std::string::npos);
  const std::string before = test::FileBytes(file);
  const CliResult refused =
      test::RunCli({"ports", "--assign", "COM6", "tcp://10.0.0.20"}, home.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("tcp://10.0.0.20: not an address of the form"), std::string::npos)
      << refused.err;
  EXPECT_EQ(test::FileBytes(file), before);
}

struct UnreachableCase {
  const char* name;
  bool silent;  // a server that never takes the connection, else one that refuses it
  bool rfc2217;
};

void PrintTo(const UnreachableCase& c, std::ostream* os) {
  *os << c.name;
}

class UnreachableServer : public testing::TestWithParam<UnreachableCase> {};

// "No device" at once when refused, within the connect limit when silent; never a hang.
TEST_P(UnreachableServer, IsNoDeviceWithoutAHang) {
  const UnreachableCase& c = GetParam();
  test::TempDir home;
  const test::SilentListener silent;
  const std::uint16_t port = c.silent ? silent.port() : test::FreeLoopbackPort();
  const std::string address =
      std::string(c.rfc2217 ? "rfc2217" : "tcp") + "://127.0.0.1:" + std::to_string(port);
  test::WriteRegistryFile(home.path() / "VORDA" / "KORVEL_Tools.reg", {{kNetworkPort, address}},
                          std::nullopt);
  const CliResult result = test::RunCli({"--json", "ports"}, home.path());
  EXPECT_NE(result.out.find("{\"port\":5,\"device\":\"" + address +
                            "\",\"exists\":false,\"terminal\":null,\"state\":\"no device\""),
            std::string::npos)
      << result.out;
  EXPECT_LT(result.took, c.silent ? 3s : 1s);
  if (c.silent) {
    EXPECT_GE(result.took, 900ms);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UnreachableServer,
    testing::Values(UnreachableCase{.name = "RefusedRawTcp", .silent = false, .rfc2217 = false},
                    UnreachableCase{.name = "RefusedRfc2217", .silent = false, .rfc2217 = true},
                    UnreachableCase{.name = "SilentRfc2217", .silent = true, .rfc2217 = true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel

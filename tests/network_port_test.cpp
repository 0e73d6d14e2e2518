// A port behind an RFC 2217 server played in this process: the line setting is acknowledged
// before the first byte leaves, and 0xFF goes out doubled.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/fds/unique_fd.h"
#include "platform/port_map.h"
#include "platform/rfc2217.h"
#include "platform/serial_port.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;
using namespace rfc2217;

// Long enough that a client that did not wait would send its byte well before the answer.
constexpr auto kServerDelay = 100ms;

class OneAddressMap final : public PortMap {
 public:
  explicit OneAddressMap(std::string address) : address_(std::move(address)) {}
  std::string DevicePath(std::int32_t n) const override { return n == 1 ? address_ : ""; }

 private:
  std::string address_;
};

Bytes ReadExactly(int fd, std::size_t count) {
  Bytes bytes(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::recv(fd, bytes.data() + done, count - done, 0);
    if (got <= 0)
      return {};
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

void Send(int fd, const Bytes& bytes) {
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

Bytes Ack(std::uint8_t command, Bytes value) {
  Bytes bytes = {kIac, kSb, kComPortOption, static_cast<std::uint8_t>(command + kServerOffset)};
  bytes.insert(bytes.end(), value.begin(), value.end());
  bytes.insert(bytes.end(), {kIac, kSe});
  return bytes;
}

// Plays a COM port server for one client: answers the opening's purge at once and the line
// setting after kServerDelay, then keeps the two bytes that follow.
struct ScriptedServer {
  ScriptedServer() : listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener.get(), 1);
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    thread = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() { Finish(); }
  // Waits until the client's two bytes came (or the client went).
  void Finish() {
    if (thread.joinable())
      thread.join();
  }

  void Serve() {
    const UniqueFd client(::accept(listener.get(), nullptr, nullptr));
    const std::size_t openingSize = Opening().size() + 7;  // and PURGE-DATA
    opening = ReadExactly(client.get(), openingSize);
    Send(client.get(), Ack(12, {kPurgeBoth}));
    setting = ReadExactly(client.get(), 31);
    std::this_thread::sleep_for(kServerDelay);
    acknowledged = SteadyClock::now();
    Send(client.get(), Ack(1, {0x00, 0x00, 0x4B, 0x00}));
    Send(client.get(), Ack(2, {8}));
    Send(client.get(), Ack(3, {1}));
    Send(client.get(), Ack(4, {1}));
    data = ReadExactly(client.get(), 2);
    dataCame = SteadyClock::now();
  }

  UniqueFd listener;
  std::uint16_t port = 0;
  Bytes opening, setting, data;
  SteadyClock::time_point acknowledged, dataCame;
  std::thread thread;
};

TEST(NetworkPortTest, SendsNoByteBeforeTheServerAcknowledgedTheLineSetting) {
  ScriptedServer server;
  const OneAddressMap map("rfc2217://127.0.0.1:" + std::to_string(server.port));
  const auto backend = MakeSerialPortBackend(map);
  const PortOpenResult opened = backend->Open(PortId::Com(1));
  ASSERT_FALSE(opened.error);
  EXPECT_TRUE(backend->ApplyLineSetting(opened.handle, "19200,n,8,1"));
  const std::uint8_t ff = 0xFF;
  EXPECT_TRUE(backend->Write(opened.handle, &ff, 1));
  backend->Close(opened.handle);
  server.Finish();

  EXPECT_EQ(Bytes(server.opening.begin(), server.opening.begin() + 9), Opening());
  EXPECT_EQ(server.setting,
            LineSettingCommands(
                {.baud = 19200, .parity = Parity::None, .dataBits = 8, .stopBits = StopBits::One}));
  EXPECT_EQ(server.data, (Bytes{0xFF, 0xFF}));
  EXPECT_GE(server.dataCame, server.acknowledged);
}

}  // namespace
}  // namespace korvel

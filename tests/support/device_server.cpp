/*
 * Gives tests real TCP endpoints on this machine: a ser2net process serving one device on two
 * ports, and a listener that leaves clients waiting. DeviceServer::Start picks the ports, writes
 * the configuration, spawns ser2net and returns only when both ports show as listening, so a
 * caller can connect at once. The object owns the process by its pid, and its destructor ends and
 * reaps it. SilentListener needs no process: it holds a socket whose queue it has filled itself.
 */
#include "tests/support/device_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace korvel::test {

namespace {

using namespace std::chrono_literals;

// ser2net opens its accepters within milliseconds; this is only the bound of the wait.
constexpr auto kStartLimit = 5s;

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Told by the kernel's table, not by connecting: a connection would make ser2net open the
// device, and a client right after it could find the device still held.
bool Listening(std::uint16_t port) {
  // The table writes ports as four hex digits followed by a space: 8080 is looked up as ":1F90 ".
  // A listening socket's remote port is 0000, so on such a line a nonzero port can only match the
  // local address.
  char local[16];
  std::snprintf(local, sizeof local, ":%04X ", port);
  const std::string listening = " 0A ";  // the state column: TCP_LISTEN
  std::ifstream table("/proc/net/tcp");
  for (std::string line; std::getline(table, line);) {
    if (line.find(local) != std::string::npos && line.find(listening) != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace

std::string Ser2netPath() {
  for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net"}) {
    if (::access(path, X_OK) == 0)
      return path;
  }
  return "";
}

std::uint16_t FreeLoopbackPort() {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  // Binding to port 0 lets the kernel choose, and getsockname tells which port it was. The socket
  // closes on return, so another process could take the port before it is used. 0 means failure.
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return 0;
  return ntohs(address.sin_port);
}

UniqueFd ConnectLoopback(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = Loopback(port);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return UniqueFd();
  return fd;
}

std::unique_ptr<DeviceServer> DeviceServer::Start(const std::string& device,
                                                  const std::string& serialSetting,
                                                  const std::filesystem::path& folder,
                                                  std::string& why) {
  const std::string ser2net = Ser2netPath();
  if (ser2net.empty()) {
    why = "ser2net is not installed (apt-get install ser2net)";
    return nullptr;
  }
  // The constructor is private, which rules out make_unique. Owning the object from here on means
  // that the timeout return below also ends the spawned ser2net, through the destructor.
  std::unique_ptr<DeviceServer> server(new DeviceServer);
  server->rfc2217Port_ = FreeLoopbackPort();
  server->rawPort_ = FreeLoopbackPort();
  const std::filesystem::path config = folder / "ser2net.yaml";
  const std::string connector = "serialdev," + device + "," + serialSetting + ",local";
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // is complete before ser2net starts. Both connections name the same device, one with RFC 2217
  // and one raw.
  std::ofstream(config) << "%YAML 1.1\n---\n"
                        << "connection: &rfc2217\n  accepter: telnet(rfc2217),tcp,127.0.0.1,"
                        << server->rfc2217Port_ << "\n  connector: " << connector << "\n"
                        << "connection: &raw\n  accepter: tcp,127.0.0.1," << server->rawPort_
                        << "\n  connector: " << connector << "\n";
  const std::string configText = config.string();
  // "-n" keeps ser2net in the foreground. If it detached, pid_ would name a process that has
  // already exited, and the real server could not be ended by it. The casts only satisfy the
  // signature; posix_spawn does not change the strings.
  std::vector<char*> argv = {const_cast<char*>(ser2net.c_str()), const_cast<char*>("-n"),
                             const_cast<char*>("-c"), const_cast<char*>(configText.c_str()),
                             nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned =
      ::posix_spawn(&server->pid_, ser2net.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // After a failed spawn the pid's content is unspecified, and the destructor would signal
    // whatever it holds.
    server->pid_ = -1;
    why = "ser2net did not start";
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  // Both ports must listen, since they may open one after the other. If ser2net exits early, this
  // shows only as the time limit running out.
  while (!Listening(server->rfc2217Port_) || !Listening(server->rawPort_)) {
    if (std::chrono::steady_clock::now() > deadline) {
      why = "ser2net does not listen on 127.0.0.1:" + std::to_string(server->rawPort_);
      return nullptr;
    }
    std::this_thread::sleep_for(5ms);
  }
  return server;
}

DeviceServer::~DeviceServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

// SIGKILL leaves ser2net no chance to shut down in order. The ports are kept, so the addresses can
// still be asked for afterwards, and the -1 makes the destructor do nothing.
void DeviceServer::Kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::string DeviceServer::Rfc2217Address() const {
  return "rfc2217://127.0.0.1:" + std::to_string(rfc2217Port_);
}

std::string DeviceServer::RawAddress() const {
  return "tcp://127.0.0.1:" + std::to_string(rawPort_);
}

sockaddr_storage SocketAddressOf(const std::string& host, std::uint16_t port, socklen_t& size) {
  sockaddr_storage storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    size = sizeof *v4;
  } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    size = sizeof *v6;
  } else {
    throw std::invalid_argument("not an address: " + host);
  }
  return storage;
}

// A backlog of 0 still leaves room for one connection on Linux. The kernel completes that
// handshake without an accept, so the listener's own connect below succeeds and takes the place;
// later ones get no answer.
SilentListener::SilentListener(const std::string& host, std::uint16_t port) {
  socklen_t size = 0;
  sockaddr_storage address = SocketAddressOf(host, port, size);
  listener_ = UniqueFd(::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size);
  ::listen(listener_.get(), 0);
  ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size);
  // getsockname has replaced a requested port 0 with the chosen one in `address`, which the
  // connect below uses again. The port's field depends on the family.
  port_ =
      ntohs(address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                         : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  // Fills the queue with a connection that is never accepted.
  queued_ = UniqueFd(::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ::connect(queued_.get(), reinterpret_cast<sockaddr*>(&address), size);
}

}  // namespace korvel::test

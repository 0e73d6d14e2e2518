// The scripted device server: Telnet read from the client byte by byte, the COM port commands
// answered as the script says, the module's frames answered by the simulator's responder, and
// the line's trouble played once its turn has come.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "tests/support/device_server.h"
#include "tools/module_sim/line_setting.h"

namespace korvel::test {

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using rfc2217::Command;

// How often the serving thread looks whether the server ends.
constexpr auto kLook = 20ms;
// The piece a misbehaving line sends at once, as fast as the client takes it.
constexpr std::size_t kBurst = 4096;

// A timeout and a poll error both give false, so a serving loop just looks again. A hangup gives
// true, and the recv that follows then reports the end.
bool Readable(int fd, std::chrono::milliseconds wait) {
  pollfd pfd{fd, POLLIN, 0};
  return ::poll(&pfd, 1, static_cast<int>(wait.count())) > 0;
}

// One send may take only part of the bytes, so the loop goes on from where it stopped.
// MSG_NOSIGNAL makes a vanished client a false result; without it SIGPIPE would end the test
// process.
bool SendAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0)
      return false;
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

// Only the value is escaped: a 0xFF inside it would read as the start of a Telnet command, while
// the IAC bytes of the frame around it must stay single.
Bytes Acknowledgement(std::uint8_t command, const Bytes& value) {
  Bytes bytes = {rfc2217::kIac, rfc2217::kSb, rfc2217::kComPortOption,
                 static_cast<std::uint8_t>(command + rfc2217::kServerOffset)};
  const Bytes escaped = rfc2217::Escape(value);
  bytes.insert(bytes.end(), escaped.begin(), escaped.end());
  bytes.insert(bytes.end(), {rfc2217::kIac, rfc2217::kSe});
  return bytes;
}

// Gives values meant to differ from what the client asked for. PurgeData never gets here, because
// ComPortCommand answers it before a wrong value is considered.
Bytes WrongValue(Command command) {
  switch (command) {
    case Command::SetBaudRate:
      return {0, 0, 0, 0};
    case Command::SetDataSize:
      return {5};
    case Command::SetParity:
      return {2};
    case Command::SetStopSize:
      return {2};
    case Command::PurgeData:
      break;
  }
  return {1};
}

}  // namespace

// One client, from its first byte to its end.
class ScriptedServer::Session {
 public:
  Session(ScriptedServer& server, int client) : server_(server), client_(client) {
    const ServerScript& script = server.script_;
    if (script.module) {
      // A setting text that does not parse falls back to a default LineSetting instead of failing
      // the session.
      const auto setting = sim::ParseModuleSetting(script.module->setting);
      responder_.emplace(*script.module, setting.value_or(LineSetting{}), sim::Faults{});
    }
  }

  void Serve() {
    if (server_.script_.turnAway) {
      TurnAway();
      return;
    }
    // Elsewhere the turn comes after the stop size command or after the module's first reply. A
    // raw line without a module has neither, so its trouble is due from the start.
    if (!server_.script_.rfc2217 && !responder_)
      Turn();
    std::uint8_t bytes[512];
    while (!server_.ending_) {
      // Looked at between reads only: bytes already received in the same chunk still go through
      // Step before the trouble begins.
      if (turned_ && server_.script_.then != ServerScript::Then::Answer) {
        Misbehave();
        return;
      }
      // The short wait lets the loop notice the server's end about every 20 ms even when the
      // client is silent.
      if (!Readable(client_, kLook))
        continue;
      const ssize_t got = ::recv(client_, bytes, sizeof bytes, 0);
      if (got <= 0)
        return;
      for (ssize_t i = 0; i < got; ++i)
        Step(bytes[i]);
    }
  }

 private:
  enum class State { Data, Iac, Option, Sub, SubIac };

  void Step(std::uint8_t byte) {
    {
      const std::lock_guard<std::mutex> lock(server_.mutex_);
      server_.heard_.bytes.push_back(byte);
    }
    // A raw line has no Telnet commands, so 0xFF is data like every other byte.
    if (!server_.script_.rfc2217) {
      Data(byte);
      return;
    }
    switch (state_) {
      case State::Data:
        if (byte == rfc2217::kIac)
          state_ = State::Iac;
        else
          Data(byte);
        return;
      case State::Iac:
        state_ = State::Data;
        // A doubled IAC is one data byte 0xFF. WILL to DONT carry one option byte more, which the
        // Option state swallows without an answer; other commands end here.
        if (byte == rfc2217::kIac) {
          Data(byte);
        } else if (byte == rfc2217::kSb) {
          state_ = State::Sub;
          sub_.clear();
        } else if (byte >= rfc2217::kWill && byte <= rfc2217::kDont) {
          state_ = State::Option;
        }
        return;
      case State::Option:
        state_ = State::Data;
        return;
      case State::Sub:
        if (byte == rfc2217::kIac)
          state_ = State::SubIac;
        else
          sub_.push_back(byte);
        return;
      case State::SubIac:
        // Inside a subnegotiation FF FF adds one FF to the value and IAC SE completes the command.
        // After any other pair the byte is dropped and collecting goes on.
        state_ = byte == rfc2217::kSe ? State::Data : State::Sub;
        if (byte == rfc2217::kIac)
          sub_.push_back(byte);
        else if (byte == rfc2217::kSe)
          ComPortCommand();
        return;
    }
  }

  void ComPortCommand() {
    // The first byte names the option and the second the command; the rest is the value, which may
    // be empty.
    if (sub_.size() < 2 || sub_[0] != rfc2217::kComPortOption)
      return;
    const ServerScript& script = server_.script_;
    const auto command = static_cast<Command>(sub_[1]);
    const Bytes value(sub_.begin() + 2, sub_.end());
    // A purge is never delayed or falsified. Leaving it unanswered is itself the trouble.
    if (command == Command::PurgeData) {
      if (script.answerPurge)
        SendAll(client_, Acknowledgement(sub_[1], value));
      else
        server_.MarkTrouble();
      return;
    }
    // Marked before the pause, so a test waiting for the trouble can act while the client still
    // waits for its acknowledgement.
    if (!script.answerLineSetting || script.ackDelay.count() > 0)
      server_.MarkTrouble();
    if (!script.answerLineSetting)
      return;
    server_.Pause(script.ackDelay);
    SendAll(client_,
            Acknowledgement(sub_[1], script.wrongValue == command ? WrongValue(command) : value));
    {
      // Each line setting overwrites this time, so the last acknowledgement sent is the one that
      // remains.
      const std::lock_guard<std::mutex> lock(server_.mutex_);
      server_.heard_.acknowledged = std::chrono::steady_clock::now();
    }
    // The stop size counts as the end of the line's setup. With a module the turn waits for its
    // first reply instead.
    if (command == Command::SetStopSize && !responder_)
      Turn();
  }

  void Data(std::uint8_t byte) {
    {
      const std::lock_guard<std::mutex> lock(server_.mutex_);
      // Only the first data byte sets the time. sawData_ is used by the serving thread alone, so
      // it needs no lock, unlike heard_, which tests read from their own thread.
      if (!sawData_)
        server_.heard_.dataCame = std::chrono::steady_clock::now();
    }
    sawData_ = true;
    // Once the turn has come the module falls silent, even for frames in the chunk being read.
    if (!responder_ || turned_)
      return;
    const auto frame = assembler_.Step(byte);
    if (!frame)
      return;
    // A command that gets no reply does not bring the turn; the next one that is answered does.
    const sim::Answer answer = responder_->Respond(*frame, responder_->setting());
    if (answer.reply.empty())
      return;
    SendAll(client_, server_.script_.rfc2217 ? rfc2217::Escape(answer.reply) : answer.reply);
    Turn();
  }

  // With Then::Answer turned_ stays false, so the session goes on answering until the client
  // leaves or the server ends.
  void Turn() {
    if (server_.script_.then == ServerScript::Then::Answer)
      return;
    turned_ = true;
    server_.MarkTrouble();
  }

  // The line's trouble, until the client goes or the server ends; what the client sends
  // meanwhile is read and dropped, so it never waits for room.
  void TurnAway() {
    if (!Readable(client_, 1000ms))
      return;
    Bytes farewell;
    // Options 0 to 199 stay below 0xFF, so none reads as an IAC. At three bytes each they make 600
    // bytes ahead of the 21 of text.
    for (std::uint8_t option = 0; option < 200; ++option)
      farewell.insert(farewell.end(), {rfc2217::kIac, rfc2217::kWill, option});
    const std::string words = "Port already in use\r\n";
    farewell.insert(farewell.end(), words.begin(), words.end());
    SendAll(client_, farewell);
    // Zero linger makes the close in Run reset the connection instead of ending it in order.
    const linger reset{.l_onoff = 1, .l_linger = 0};
    ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }

  void Misbehave() {
    using Then = ServerScript::Then;
    const Then then = server_.script_.then;
    if (then == Then::Reset) {
      const linger reset{.l_onoff = 1, .l_linger = 0};
      ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      return;  // the close that follows resets the connection
    }
    if (then == Then::UnclosedSub && !SendAll(client_, {rfc2217::kIac, rfc2217::kSb}))
      return;
    // The 0x41 filler holds no IAC, so it can never close the subnegotiation opened above. A run
    // of 0xFF reads to a Telnet client as escaped pairs.
    const Bytes burst(kBurst, then == Then::StreamFF ? 0xFF : then == Then::Stream ? 0x55 : 0x41);
    std::uint8_t dropped[512];
    while (!server_.ending_) {
      const ssize_t got = ::recv(client_, dropped, sizeof dropped, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN))
        return;
      // Waiting for room keeps the loop from spinning when the client does not read, yet comes
      // back in time to drain its bytes and see the server's end.
      pollfd pfd{client_, POLLOUT, 0};
      if (::poll(&pfd, 1, static_cast<int>(kLook.count())) <= 0)
        continue;
      // A partial send needs no bookkeeping, since the burst is one byte repeated.
      if (::send(client_, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
          errno != EAGAIN)
        return;
    }
  }

  ScriptedServer& server_;
  // Borrowed: Run owns the descriptor and closes it after Serve returns.
  int client_;
  std::optional<sim::ModuleResponder> responder_;
  sim::CommandAssembler assembler_;
  State state_ = State::Data;
  Bytes sub_;
  bool turned_ = false;
  bool sawData_ = false;
};

ScriptedServer::ScriptedServer(ServerScript script, const std::string& host, std::uint16_t port)
    : script_(std::move(script)), host_(host) {
  socklen_t size = 0;
  sockaddr_storage address = SocketAddressOf(host, port, size);
  listener_ = UniqueFd(::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The socket listens before the constructor returns, so a client may connect at once.
  // getsockname then tells the port really bound, which the system picks when 0 was asked for.
  if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_.get(), 4) != 0 ||
      ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("the scripted server cannot listen on " + host);
  port_ =
      ntohs(address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                         : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  // Started last, so a throw above leaves no running thread behind and Run finds the listener
  // ready.
  thread_ = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer() {
  {
    // Setting the flag under the mutex keeps Pause from missing the wake-up between its check and
    // its wait.
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::string ScriptedServer::Address() const {
  // An IPv6 host needs brackets, or its own colons would run into the one before the port.
  const std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
  return (script_.rfc2217 ? "rfc2217://" : "tcp://") + host + ":" + std::to_string(port_);
}

// Returns at once when the trouble has already begun, and false when the timeout passes first; a
// zero timeout just looks.
bool ScriptedServer::WaitForTrouble(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return trouble_; });
}

ScriptedServer::Heard ScriptedServer::heard() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return heard_;
}

// Serves one client at a time while others wait in the listen queue. What was heard is cleared at
// each accept, so it can still be read after a client leaves, until the next one comes.
void ScriptedServer::Run() {
  while (!ending_) {
    if (!Readable(listener_.get(), kLook))
      continue;
    const UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid())
      continue;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      heard_ = Heard{};
    }
    Session(*this, client.get()).Serve();
  }
}

void ScriptedServer::Pause(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, duration, [this] { return ending_.load(); });
}

// Pause and WaitForTrouble share one condition variable with different predicates, so all waiters
// are woken and each checks its own.
void ScriptedServer::MarkTrouble() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    trouble_ = true;
  }
  changed_.notify_all();
}

}  // namespace korvel::test

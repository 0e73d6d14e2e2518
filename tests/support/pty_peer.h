// Test helpers for the serial line: a real pseudo-terminal whose master plays
// the module's side, a port map of our own, and a scripted answering thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/fds/pty.h"
#include "platform/port_map.h"

namespace korvel::test {

// A pty; the slave stays open the whole time, as a peer holding the line would.
class PtyPeer {
 public:
  PtyPeer();
  ~PtyPeer() { CloseMaster(); }  // the module side first, as an unplugged adapter goes
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& path() const { return pty_.path; }
  int master() const { return pty_.master.get(); }
  int slave() const { return pty_.slave.get(); }

  // The module side goes away, as when an adapter is unplugged.
  void CloseMaster();
  void Write(std::string_view bytes) const;
  // Everything that reaches the master within `wait`.
  std::string ReadFor(std::chrono::milliseconds wait) const;

 private:
  Pty pty_;
};

// True when `fd` has input within `wait`.
bool WaitForInput(int fd, std::chrono::milliseconds wait);

// COMn -> device path, from a plain table; records the numbers asked for.
class FixedPortMap final : public PortMap {
 public:
  explicit FixedPortMap(std::map<std::int32_t, std::string> paths) : paths_(std::move(paths)) {}
  std::string DevicePath(std::int32_t n) const override;
  std::vector<std::int32_t> asked() const;

 private:
  std::map<std::int32_t, std::string> paths_;
  mutable std::mutex mutex_;
  mutable std::vector<std::int32_t> asked_;
};

// Reads frames (up to each 0x0D) from a pty master on its own thread and hands each
// to `answer`, which may write to the master and should return soon after `stop`.
class Responder {
 public:
  using Answer =
      std::function<void(int master, const std::string& frame, const std::atomic<bool>& stop)>;
  Responder(int master, Answer answer);
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  std::vector<std::string> frames() const;

 private:
  void Run();

  int master_;
  Answer answer_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> frames_;
  std::thread thread_;
};

// Writes `bytes` to `fd`, all of it.
void WriteAll(int fd, std::string_view bytes);

// A reply frame with its check characters, built the way a module builds it.
std::string ReplyFrame(std::uint8_t lead, std::string_view payload);

// Process CPU time, for checks that a wait does not spin.
std::chrono::nanoseconds ProcessCpuTime();

}  // namespace korvel::test

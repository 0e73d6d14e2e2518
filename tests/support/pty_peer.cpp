/*
 * Plays the far side of a serial line on a pty master. PtyPeer owns the pty and reads or writes it
 * directly, while a Responder uses the same master from its own thread, cutting the input into
 * frames and calling the test's answer for each. The Responder only borrows the descriptor, so it
 * should be destroyed before the peer closes it. Its frame list and the port map's log are guarded
 * by mutexes, so a test can read them while other threads add to them.
 */
#include "tests/support/pty_peer.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <utility>

#include "link/frame.h"

namespace korvel::test {

namespace {

// A line as a plain peer leaves it: a blocking master and the kernel's own slave settings.
Pty OpenPlainPty() {
  std::string error;
  std::optional<Pty> pty = OpenPty(error, {.nonBlockingMaster = false, .rawSlave = false});
  if (!pty) {
    throw std::runtime_error("no pseudo-terminal: " + error);
  }
  return std::move(*pty);
}

}  // namespace

PtyPeer::PtyPeer() : pty_(OpenPlainPty()) {}

void PtyPeer::CloseMaster() {
  pty_.master.Reset();
}

void PtyPeer::Write(std::string_view bytes) const {
  WriteAll(master(), bytes);
}

std::string PtyPeer::ReadFor(std::chrono::milliseconds wait) const {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    // Truncates to whole milliseconds, so the wait ends once less than 1 ms is left: 0.6 ms
    // becomes 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitForInput(master(), left)) {
      return bytes;
    }
    char buffer[256];
    const ssize_t n = ::read(master(), buffer, sizeof buffer);
    if (n <= 0) {
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

bool WaitForInput(int fd, std::chrono::milliseconds wait) {
  pollfd pfd{fd, POLLIN, 0};
  // A hangup or error alone also wakes poll; without POLLIN it counts as no input.
  return ::poll(&pfd, 1, static_cast<int>(wait.count())) > 0 && (pfd.revents & POLLIN) != 0;
}

std::string FixedPortMap::DevicePath(std::int32_t n) const {
  std::lock_guard lock(mutex_);
  // Logged before the lookup, so numbers that have no path are listed too.
  asked_.push_back(n);
  const auto it = paths_.find(n);
  return it != paths_.end() ? it->second : std::string();
}

std::vector<std::int32_t> FixedPortMap::asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

Responder::Responder(int master, Answer answer)
    : master_(master), answer_(std::move(answer)), thread_([this] { Run(); }) {}

Responder::~Responder() {
  // Set before the join, or Run would not end. An idle thread notices it within about 5 ms; one
  // inside an answer ends only after that answer returns.
  stop_ = true;
  thread_.join();
}

std::vector<std::string> Responder::frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

void Responder::Run() {
  std::string pending;
  while (!stop_) {
    if (!WaitForInput(master_, std::chrono::milliseconds(5))) {
      continue;
    }
    char byte = 0;
    if (::read(master_, &byte, 1) != 1) {
      continue;
    }
    pending += byte;
    if (byte != static_cast<char>(kFrameEnd)) {
      continue;
    }
    {
      // The lock covers only the append, so frames() is not held up by a slow answer. The frame is
      // stored first, so a test that has seen the reply also finds the frame.
      std::lock_guard lock(mutex_);
      frames_.push_back(pending);
    }
    answer_(master_, pending, stop_);
    pending.clear();
  }
}

void WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Other errors end the write quietly, with the rest unsent.
    if (n <= 0) {
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

std::string ReplyFrame(std::uint8_t lead, std::string_view payload) {
  const auto frame = BuildFrame(lead, payload);
  return std::string(frame.begin(), frame.end());
}

std::chrono::nanoseconds ProcessCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  // Sums the time of all threads in the process, a Responder's included.
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace korvel::test

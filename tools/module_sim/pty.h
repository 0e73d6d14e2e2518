// Creating the simulator's pseudo-terminal, and owning file descriptors.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace korvel::sim {

// Owns one file descriptor; closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset();

 private:
  int fd_ = -1;
};

struct Pty {
  UniqueFd master;  // non-blocking
  UniqueFd slave;   // raw: no echo, no CR/NL translation, no flow control
  std::string path;
};

// A fresh pty with its slave open and raw; nullopt and the system's reason in
// `error` when none can be had.
std::optional<Pty> OpenPty(std::string& error);

}  // namespace korvel::sim

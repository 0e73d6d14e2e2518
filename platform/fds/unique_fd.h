// Owning one file descriptor: closed when its owner goes, moved but never copied.
#pragma once

#include <utility>

namespace korvel {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Close(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset(std::exchange(other.fd_, -1));
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes the one held, if any, and holds `fd` instead.
  void Reset(int fd = -1) {
    Close();
    fd_ = fd;
  }
  // Hands the descriptor over to a caller that keeps it open from now on.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now; false when the close reports an error (a late write failure).
  bool Close();

 private:
  int fd_ = -1;
};

}  // namespace korvel

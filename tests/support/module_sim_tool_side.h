// The tool's end of a simulator pty, opened with plain termios as the tool's
// serial code would: raw, the asked speed, INPCK whenever parity is asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/frame.h"

namespace korvel::sim::testing {

class ToolSide {
 public:
  ToolSide(const std::string& path, const std::string& setting);
  ~ToolSide();
  ToolSide(const ToolSide&) = delete;
  ToolSide& operator=(const ToolSide&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Applies "baud,parity,data,stop" to the line; false when the text is bad.
  bool Apply(const std::string& setting);
  void Send(std::uint8_t lead, std::string_view text);
  void SendRaw(const std::vector<std::uint8_t>& bytes);
  // Drops everything received so far.
  void Purge();
  // Feeds bytes to a receive state until a frame of reply lead `lead`
  // completes; the state on success.
  std::optional<ReceiveState> ReadReply(std::uint8_t lead, std::chrono::milliseconds timeout);
  // Every byte that arrives within `duration`.
  std::vector<std::uint8_t> ReadFor(std::chrono::milliseconds duration);

 private:
  int fd_ = -1;
};

// The frame of a completed receive state, lead to CR.
std::string FrameText(const ReceiveState& state);

}  // namespace korvel::sim::testing

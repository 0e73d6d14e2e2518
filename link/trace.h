// Optional wire trace to stderr, on when KORVEL_TRACE=1. Costs one test when off.
// Notices go to the same stream, on or off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

class Clock;

class Trace {
 public:
  // On when the environment variable KORVEL_TRACE is "1".
  static Trace FromEnvironment();
  explicit Trace(bool enabled) : enabled_(enabled) {}
  // The same trace with every line starting with `mark` ("COM7"), for links that run
  // side by side and write to one terminal.
  Trace Marked(std::string mark) const;

  bool enabled() const { return enabled_; }
  // "12345 ms > 0F 53 30 31 35 44 0D" for sent, "<" for received.
  void Frame(bool sent, const std::vector<std::uint8_t>& bytes, std::uint32_t timeMs) const;
  // "/dev/ttyUSB0: Permission denied"
  void OpenFailed(const std::string& device, const std::string& reason) const;
  // "tcp://10.0.0.20:4001: raw TCP: the line setting is the server's own"
  void OpenNote(const std::string& device, const std::string& note) const;
  // "12345 ms < bytes without a frame for 2000 ms: the attempt is given up". A streaming
  // device holds each attempt of a sweep for that long; this shows why a sweep is slow.
  void StreamGivenUp(std::uint32_t limitMs, std::uint32_t timeMs) const;
  // A line the user must see whether the trace is on or not, such as settings that were not
  // saved: written all the same, in order with the frames when they are traced.
  void Notice(const std::string& line) const;

 private:
  // The line's start: the mark and a space, or nothing.
  std::string Start() const;

  bool enabled_;
  std::string mark_;
};

}  // namespace korvel

// A serial port that exists only in memory, for fast tests of the link: one port
// name, a scripted peer answering each complete frame, and a virtual clock that
// the port moves by the waits a real port would take.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "tests/support/fake_port_map.h"
#include "tests/support/test_clocks.h"

namespace korvel::test {

class FakeSerialPort final : public SerialPortBackend {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // Gives the bytes the peer sends back for one frame the link wrote (lead to CR).
  using Peer = std::function<Bytes(const Bytes& frame)>;

  FakeSerialPort(VirtualClock& clock, PortId port) : clock_(clock), port_(std::move(port)) {}

  // Script.
  void SetPeer(Peer peer) { peer_ = std::move(peer); }
  void RefuseOpen(PortError error) { openError_ = error; }
  void RefuseWrites() { refuseWrites_ = true; }
  // Endless bytes that never make a frame, one per millisecond as on a busy line.
  void Stream(std::uint8_t byte) { stream_ = byte; }
  // Bytes that reach the port at virtual time `when` (after a purge they still come).
  void ArriveAt(std::uint32_t when, Bytes bytes);
  // A port a window can watch, as the POSIX descriptor is; by default it cannot be.
  void MakeWatchable() { watchable_ = true; }
  // The line's error counts while the port is open, as a driver that keeps them gives
  // them; by default not counted, as on a pty.
  void SetLineErrors(LineErrors counts) { lineErrors_ = counts; }

  // What the link did.
  const Bytes& written() const { return written_; }
  int purges() const { return purges_; }
  // One-byte reads asked for, those that found nothing, and the limits of every wait.
  int reads() const { return reads_; }
  int idleReads() const { return idleReads_; }
  const std::vector<std::uint32_t>& waits() const { return waits_; }
  // Virtual time at which each byte was read, in order.
  const std::vector<std::uint32_t>& readTimes() const { return readTimes_; }
  bool open() const { return open_; }

  PortOpenResult Open(const ResolvedPort& port) override;
  PortTimeouts GetTimeouts(PortHandle handle) override;
  bool SetTimeouts(PortHandle handle, const PortTimeouts& timeouts) override;
  bool SetWorkingTimeouts(PortHandle handle) override;
  bool ApplyLineSetting(PortHandle handle, const char* setting) override;
  bool Purge(PortHandle handle) override;
  bool Write(PortHandle handle, const std::uint8_t* data, std::size_t count) override;
  bool ReadByte(PortHandle handle, std::uint8_t& byte) override;
  // Returns at once when a byte is there, at the next arrival when it comes within
  // `limit`, or after moving the clock by the whole limit.
  void WaitReadable(PortHandle handle, std::chrono::microseconds limit) override;
  PortWaitHandle WaitHandle(PortHandle handle) override;
  LineErrors ReadLineErrors(PortHandle handle) override;
  void Close(PortHandle handle) override;

 private:
  static constexpr PortHandle kHandle = 7;
  bool Ours(PortHandle handle) const { return open_ && handle == kHandle; }
  // Moves every arrival that is due by now into the bytes to read.
  void TakeArrivals();

  VirtualClock& clock_;
  PortId port_;
  Peer peer_;
  std::optional<PortError> openError_;
  bool refuseWrites_ = false;
  std::optional<std::uint8_t> stream_;
  bool open_ = false;
  PortTimeouts timeouts_{};
  Bytes written_;
  Bytes pending_;  // the frame being written, up to its CR
  std::deque<std::uint8_t> toRead_;
  int purges_ = 0;
  std::multimap<std::uint32_t, Bytes> arrivals_;
  bool watchable_ = false;
  LineErrors lineErrors_;
  int reads_ = 0;
  int idleReads_ = 0;
  std::vector<std::uint32_t> waits_;
  std::vector<std::uint32_t> readTimes_;
};

}  // namespace korvel::test

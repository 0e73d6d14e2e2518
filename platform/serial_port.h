// Seam between the link and the operating system's serial driver. One backend
// per platform, chosen by the build; the link never sees which one runs.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/port_error.h"
#include "platform/port_id.h"

namespace korvel {

class PortMap;

using PortHandle = std::intptr_t;
inline constexpr PortHandle kInvalidPortHandle = -1;

// The port's own read/write time-outs in the backend's native form
// (POSIX: VMIN and VTIME; Windows: the five COMMTIMEOUTS fields in their order);
// the link only saves and restores them.
struct PortTimeouts {
  std::array<std::uint32_t, 5> values{};
  bool operator==(const PortTimeouts&) const = default;
};

// What a window may watch, beside its own events, to learn that the port has a byte to
// read (POSIX: the descriptor). A backend that offers nothing leaves the link polling.
struct PortWaitHandle {
  bool watchable = false;
  std::intptr_t native = 0;
};

// Asked during a backend's own long waits (a device server's connection and answers): true
// when the user wants the operation stopped, so the wait ends at once.
using StopRequest = std::function<bool()>;

struct PortOpenResult {
  PortHandle handle = kInvalidPortHandle;
  std::string device;              // what the port resolved to; "": no device
  std::optional<PortError> error;  // why, exactly when handle is invalid
  std::string note;                // what the trace should say of an open port, or ""
};

// What the driver counted of faults in the bytes received since the port was opened. A
// driver that only flags them (Windows) counts the looks that found each one: at most one of
// a kind between two looks.
struct LineErrorCounts {
  std::uint64_t framing = 0;  // a character without its stop bit: another speed or framing
  std::uint64_t parity = 0;
  std::uint64_t overrun = 0;  // characters lost because the receiver or its buffer was full
  std::uint64_t breaks = 0;   // the line held at space for longer than a character
  bool operator==(const LineErrorCounts&) const = default;
};

// The counts, or nothing: not counted by this device (a pseudo-terminal, a device server, a
// driver without counters, or no open port).
using LineErrors = std::optional<LineErrorCounts>;

class SerialPortBackend {
 public:
  virtual ~SerialPortBackend() = default;

  // Opens a port for exclusive, synchronous reads and writes. Gives kInvalidPortHandle and
  // the reason when absent, busy or refused.
  virtual PortOpenResult Open(const PortId& port) = 0;
  virtual PortTimeouts GetTimeouts(PortHandle handle) = 0;
  // Each of the following gives false when the port refused it.
  virtual bool SetTimeouts(PortHandle handle, const PortTimeouts& timeouts) = 0;
  // Time-outs under which a one-byte read returns within about 1 ms.
  virtual bool SetWorkingTimeouts(PortHandle handle) = 0;
  // Applies a "baud,parity,data,stop" text; a text the parser rejects changes nothing.
  virtual bool ApplyLineSetting(PortHandle handle, const char* setting) = 0;
  // After an ApplyLineSetting that failed: why the port cannot be used at that setting (a
  // device server that acknowledged another value, or none), which makes the open fail.
  // Nothing for a port that runs on at whatever setting it took, as a local port does.
  virtual std::optional<PortError> LineSettingRefusal(PortHandle /*handle*/) {
    return std::nullopt;
  }
  // Drops everything received and not yet sent.
  virtual bool Purge(PortHandle handle) = 0;
  // True when every byte went to the port.
  virtual bool Write(PortHandle handle, const std::uint8_t* data, std::size_t count) = 0;
  // Waits about 1 ms for one byte; true exactly when `byte` was stored.
  virtual bool ReadByte(PortHandle handle, std::uint8_t& byte) = 0;
  // Returns once a byte can be read, the line fails, or `limit` has passed, whichever is
  // first; it may return sooner. This one returns at once and leaves the waiting to
  // ReadByte's own 1 ms, so a backend without a better wait behaves as before.
  virtual void WaitReadable(PortHandle /*handle*/, std::chrono::microseconds /*limit*/) {}
  // What a window can watch for this port's bytes; by default nothing.
  virtual PortWaitHandle WaitHandle(PortHandle /*handle*/) { return {}; }
  // The line's error counts where the driver keeps them. Every backend says, and every
  // wrapper passes the question on, so no default could hide a device's counts.
  virtual LineErrors ReadLineErrors(PortHandle handle) = 0;
  // Gives the port back with the line state Open found on it (speed, framing, modes;
  // the time-outs too where they are part of it), then releases it for others.
  virtual void Close(PortHandle handle) = 0;
};

// The backend of the platform this build targets; `stop` (none: never) ends its long waits.
std::unique_ptr<SerialPortBackend> MakeSerialPortBackend(const PortMap& map, StopRequest stop = {});

}  // namespace korvel

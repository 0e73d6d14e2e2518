// The serial backend seam played by simulated modules in memory: each COMn may hold
// a module (the simulator's own responder), hold nothing that answers, or not exist.
// Reads that find no byte move the virtual clock by the read wait, as a real port
// waits, so transactions time out in virtual time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/serial_port.h"
#include "tests/support/fake_port_map.h"
#include "tests/support/virtual_clock.h"
#include "tools/module_sim/module_responder.h"

namespace korvel::test {

class FakeModuleBackend final : public SerialPortBackend {
 public:
  explicit FakeModuleBackend(VirtualClock& clock) : clock_(clock) {}

  // A module behind COMn.
  void AddModule(std::int32_t n, sim::ModuleContent content = {}, sim::Faults faults = {});
  // COMn opens but nothing answers.
  void AddSilentPort(std::int32_t n);
  sim::ModuleResponder& module(std::int32_t n) { return *ports_.at(n).responder; }
  // COMn's line error counts while it is open, as a driver that keeps them gives them; by
  // default not counted, as on a pty.
  void SetLineErrors(std::int32_t n, LineErrors counts) { ports_.at(n).lineErrors = counts; }

  // Every frame the tool sent, as "COMn COMMAND SETTING", in order; none kept while
  // recordWire is off (a long run whose memory a test measures).
  const std::vector<std::string>& wire() const { return wire_; }
  bool recordWire = true;
  // How many ports are open now.
  int openPorts() const { return openCount_; }

  PortOpenResult Open(const ResolvedPort& port) override;
  PortTimeouts GetTimeouts(PortHandle) override { return {}; }
  bool SetTimeouts(PortHandle, const PortTimeouts&) override { return true; }
  bool SetWorkingTimeouts(PortHandle) override { return true; }
  bool ApplyLineSetting(PortHandle handle, const char* setting) override;
  bool Purge(PortHandle handle) override;
  bool Write(PortHandle handle, const std::uint8_t* data, std::size_t count) override;
  bool ReadByte(PortHandle handle, std::uint8_t& byte) override;
  // A reply is there at once, after the module's delay, or never: a wait with nothing to
  // read ends when the next reply arrives or takes its whole limit.
  void WaitReadable(PortHandle handle, std::chrono::microseconds limit) override;
  LineErrors ReadLineErrors(PortHandle handle) override;
  void Close(PortHandle handle) override;

 private:
  struct Port {
    std::unique_ptr<sim::ModuleResponder> responder;  // null: a silent port
    bool open = false;
    std::string setting;
    sim::CommandAssembler assembler;
    std::deque<std::uint8_t> input;
    // Delayed replies by the virtual time at which they reach the port.
    std::multimap<std::uint32_t, std::vector<std::uint8_t>> later;
    LineErrors lineErrors;
  };
  Port* PortOf(PortHandle handle);
  // What the module heard in `bytes`: the line's echo and the replies, now or later.
  void Hear(std::int32_t n, Port& port, const std::uint8_t* bytes, std::size_t count);
  // Moves the delayed replies that have arrived by now into the bytes to read.
  void TakeArrivals(Port& port);

  VirtualClock& clock_;
  std::map<std::int32_t, Port> ports_;
  std::vector<std::string> wire_;
  int openCount_ = 0;
};

// Gives `parts` a virtual clock and simulated ports on it, with no device behind them; the
// ports, for the test to fill and read, live as long as the Program made from `parts`.
inline FakeModuleBackend& UseFakePorts(ProgramParts& parts) {
  auto clock = std::make_unique<VirtualClock>();
  auto backend = std::make_unique<FakeModuleBackend>(*clock);
  FakeModuleBackend& ports = *backend;
  parts.clock = std::move(clock);
  parts.backend = std::move(backend);
  parts.portMap = std::make_unique<FakePortMap>();
  return ports;
}

}  // namespace korvel::test

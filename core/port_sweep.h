// One port of a sweep over many at once (korvel-cli scan --all, the rack window's Find all):
// the scan's own sweep of that port and its information phase, on a link, clock and backend
// made on the calling thread for this port alone, so each port gets exactly the frames and
// pauses the sweep sends it and no port's state is seen by another. Nothing is remembered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/operation_events.h"
#include "core/operation_request.h"
#include "core/operation_result.h"
#include "core/operations.h"
#include "core/port_watch.h"
#include "link/module_link.h"
#include "link/trace.h"
#include "platform/clock.h"
#include "platform/tone.h"

namespace korvel {

// What an operation on one port of many needs, made on the thread that works on that port
// (the clock tunes the thread it is made on): the port's device as a map read at the start
// names it, a backend that notes refusals and hears the stop, a link, a clock and no tone.
class PortBench {
 public:
  PortBench(std::int32_t port, const std::string& device, std::filesystem::path registryFile,
            const Trace& trace, StopRequest stop);
  PortBench(const PortBench&) = delete;
  PortBench& operator=(const PortBench&) = delete;

  Workbench bench();
  // Opens the port as an operation opens it and closes it at once, sending nothing: how it
  // is now (free, or why not), as korvel-cli ports tells.
  void Look();
  // Why the port would not open at its last try; none when it opened.
  std::optional<PortRefusal> refusal() const;

 private:
  std::int32_t port_;
  std::filesystem::path registryFile_;
  RegistryPortMap map_;
  PortWatch ports_;
  std::unique_ptr<Clock> clock_;
  ModuleLink link_;
  SilentTone tone_;
};

// What one port's sweep needs; a copy of it goes to the port's thread.
struct PortSweepJob {
  std::int32_t port = 0;
  // The port's device as the run's map named it at its start.
  std::string device;
  std::filesystem::path registryFile;
  // The setting tried first, and alone while `locked` (the lock box checked).
  ModulePlace module;
  bool locked = true;
  Trace trace{false};
  // Asked between exchanges and in the port's own long waits (a device server's connect).
  std::function<bool()> stop;
};

struct PortSweepResult {
  OperationResult result;
  // Why the port would not open, when it would not.
  std::optional<PortRefusal> refusal;
  // What escaped the port's scan.
  std::vector<std::string> errors;
};

// The sweep of job.port, telling `observer` every event on this thread. Never raises.
PortSweepResult SweepPort(const PortSweepJob& job, OperationObserver& observer);

}  // namespace korvel

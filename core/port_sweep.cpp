/*
 * Scans one port on objects built for that scan alone and gathers the outcome in one result.
 * SweepPort fills in the port number, then SweepInto builds a PortBench, runs Scan on its
 * workbench and copies out the refusal. What is thrown along the way ends as a text in `errors`.
 */
#include "core/port_sweep.h"

#include <exception>
#include <memory>

namespace korvel {
namespace {

void SweepInto(const PortSweepJob& job, OperationObserver& observer, PortSweepResult& sweep) {
  PortBench port(job.port, job.device, job.registryFile, job.trace, job.stop);
  // A stop asked for ends the sweep between two exchanges, the port given back.
  OperationRequest common{.module = job.module,
                          .ready = false,
                          .requiredSerial = std::nullopt,
                          .knownSerial = {},
                          .stopRequested = job.stop};
  sweep.result = Scan(
      port.bench(),
      ScanRequest{
          .common = std::move(common),
          .reach = {.remembered = false, .first = job.port, .last = job.port, .remember = false},
          .locked = job.locked},
      observer);
  // Copied while the bench lives: `port` and the refusals it noted are gone when this function
  // returns.
  sweep.refusal = port.refusal();
  if (!sweep.result.error.empty())
    sweep.errors.push_back(sweep.result.error);
}

}  // namespace

// Members are built in declaration order: map_ reads registryFile_, and link_ takes ports_, map_
// and clock_, so link_ must stay declared after them.
PortBench::PortBench(std::int32_t port, const std::string& device,
                     std::filesystem::path registryFile, const Trace& trace, StopRequest stop)
    : port_(port),
      registryFile_(std::move(registryFile)),
      map_(registryFile_, PortId::Device(device, port)),
      ports_(MakeSerialPortBackend(std::move(stop))),
      clock_(MakeSystemClock()),
      link_(ports_, map_, *clock_, trace.Marked(PortId::Com(port).ValueName())) {}

Workbench PortBench::bench() {
  return Workbench{.link = link_, .clock = *clock_, .tone = tone_, .registryFile = registryFile_};
}

void PortBench::Look() {
  const PortOpenResult opened = ports_.Open(map_.Resolve(PortId::Com(port_)));
  if (!opened.error)
    ports_.Close(opened.handle);
}

std::optional<PortRefusal> PortBench::refusal() const {
  const auto refusal = ports_.refusals().find(port_);
  if (refusal == ports_.refusals().end())
    return std::nullopt;
  return refusal->second;
}

PortSweepResult SweepPort(const PortSweepJob& job, OperationObserver& observer) {
  PortSweepResult sweep;
  // Set before the try, so a sweep that throws still names its port.
  sweep.result.module.port = job.port;
  try {
    SweepInto(job, observer, sweep);
  } catch (const std::exception& error) {
    sweep.errors.push_back(error.what());
  } catch (...) {
    sweep.errors.push_back("unexpected error");
  }
  return sweep;
}

}  // namespace korvel

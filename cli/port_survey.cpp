#include "cli/port_survey.h"

#include <filesystem>
#include <set>

#include "link/module_link.h"
#include "platform/network_port.h"

namespace korvel::cli {
namespace {

// The state a refusal leaves the port in, and what is known of it then.
void Refused(PortState& port, const PortError& error) {
  port.reason = PortErrorText(error);
  port.state = WordsOf(error.kind).state;
  switch (error.kind) {
    case PortErrorKind::NoDevice:
      port.exists = false;
      port.terminal.reset();
      break;
    case PortErrorKind::Busy:
      if (!IsNetworkAddress(port.device))
        port.holders = DeviceHolders(port.device);
      break;
    case PortErrorKind::Permission:
      port.terminal.reset();
      port.access = DeviceAccessOf(port.device);
      break;
    case PortErrorKind::NotATerminal:
      port.terminal = false;
      break;
    case PortErrorKind::OwnTerminal:
      break;
    case PortErrorKind::Other:
      std::error_code ignored;
      port.exists = std::filesystem::exists(port.device, ignored);
      port.terminal.reset();
      break;
  }
}

// The device as the file system names it at the end of every link; itself when it is not there.
std::string Resolved(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
  return ec ? path : resolved.string();
}

}  // namespace

PortState SurveyPort(Session& s, std::int32_t n) {
  // The map read once: the device shown is the one opened.
  const ResolvedPort resolved = s.program.portMap().Resolve(PortId::Com(n));
  PortState port{.n = n,
                 .device = resolved.device,
                 .exists = true,
                 .terminal = true,
                 .state = "free",
                 .reason = "",
                 .serial = std::nullopt,
                 .holders = {},
                 .access = std::nullopt};
  const PortOpenResult opened = s.ports.Open(resolved);
  if (opened.error)
    Refused(port, *opened.error);
  else
    s.ports.Close(opened.handle);
  // A device server's port is an address: no terminal, no adapter here to describe.
  if (IsNetworkAddress(port.device))
    port.terminal.reset();
  else if (port.exists && !port.device.empty())
    port.serial = FindSerialDevice(port.device);
  return port;
}

std::vector<PortState> UnmappedDevices(const std::vector<PortState>& mapped) {
  std::set<std::string> named;
  for (const PortState& port : mapped) {
    if (!port.device.empty())
      named.insert(Resolved(port.device));
  }
  std::vector<PortState> unmapped;
  for (SerialDevice& device : ListSerialDevices()) {
    if (named.contains(Resolved(device.path)))
      continue;
    PortState port{.n = std::nullopt,
                   .device = device.path,
                   .exists = true,
                   .terminal = std::nullopt,
                   .state = "unmapped",
                   .reason = "",
                   .serial = std::move(device),
                   .holders = {},
                   .access = std::nullopt};
    unmapped.push_back(std::move(port));
  }
  return unmapped;
}

}  // namespace korvel::cli

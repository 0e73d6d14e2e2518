// ports: what stands behind COM1-COM16 and whether the tool could have it now, what the
// system knows of each device, and the serial devices no COM number maps. Each port is
// opened exactly as an operation opens it and closed at once; nothing is sent.
// --assign and --unassign change the port map instead.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/commands.h"
#include "cli/port_survey.h"
#include "cli/session.h"
#include "platform/network_port.h"
#include "platform/port_map.h"
#include "platform/serial_devices.h"

namespace korvel::cli {
namespace {

std::string YesNo(std::optional<bool> value) {
  return value ? (*value ? "yes" : "no") : "?";
}

std::string PortText(const PortState& port) {
  return port.n ? PortId::Com(*port.n).ValueName() : "-";
}

void PrintPort(Session& s, const PortState& port) {
  char line[200];
  std::snprintf(line, sizeof line, "%-6s %-20s %-7s %-8s %s", PortText(port).c_str(),
                port.device.empty() ? "-" : port.device.c_str(), port.exists ? "yes" : "no",
                YesNo(port.terminal).c_str(), port.state.c_str());
  std::vector<std::string> lines = {line + (port.reason.empty() ? "" : " (" + port.reason + ")")};
  for (std::string& detail : DetailLines(port))
    lines.push_back(std::move(detail));
  s.Print(PortJson(port), lines);
}

// What --assign stores for `given`: a device server's address as it is, a device by its
// by-id name when it has one; "" for a malformed address or a device that is not there.
std::string DeviceToStore(const std::string& given) {
  if (IsNetworkAddress(given))
    return ParseNetworkAddress(given) ? given : "";
  std::error_code ec;
  if (!std::filesystem::exists(given, ec))
    return "";
  const std::optional<SerialDevice> serial = FindSerialDevice(given);
  return serial && !serial->stableNames.empty() ? serial->stableNames.front()
                                                : std::filesystem::absolute(given).string();
}

// --assign COMn DEVICE (the device's by-id name when it has one) or --unassign COMn.
int ChangePortMap(Session& s) {
  const bool assign = s.options.assign.has_value();
  const std::int32_t n = assign ? *s.options.assign : *s.options.unassign;
  std::string device;
  if (assign) {
    const std::string& given = s.options.assignDevice;
    device = DeviceToStore(given);
    if (device.empty())
      return s.Fail({},
                    given +
                        (IsNetworkAddress(given)
                             ? ": not an address of the form rfc2217://HOST:PORT or tcp://HOST:PORT"
                             : ": no such device") +
                        "; nothing assigned");
  }
  if (const auto written = WritePortMapEntry(s.program.registryFile(), n, device); !written)
    return s.Fail({written.error().problem}, "the port map was not changed");
  const std::string port = PortId::Com(n).ValueName();
  JsonObject json = s.Result(true);
  json.Number("port", n).Text("device", device);
  s.Print(json, {assign ? port + " is now " + device : port + " names no device now"});
  return kExitOk;
}

}  // namespace

int RunPorts(Session& s) {
  if (s.options.assign || s.options.unassign)
    return ChangePortMap(s);
  if (!s.options.json)
    s.out << "PORT   DEVICE               EXISTS  TERMINAL STATE\n";
  std::vector<PortState> mapped;
  for (std::int32_t n = kFirstPort; n <= kLastPort; ++n) {
    if (s.interrupted != 0)
      return s.Interrupted();  // between two ports: the last one is closed again
    mapped.push_back(SurveyPort(s, n));
    if (s.interrupted != 0)
      return s.Interrupted();  // a device server's port whose connect the stop cut short
    PrintPort(s, mapped.back());
  }
  for (const PortState& port : UnmappedDevices(mapped))
    PrintPort(s, port);
  return kExitOk;
}

}  // namespace korvel::cli

// ports: what stands behind COM1-COM16 and whether the tool could have it now. Each
// port is opened exactly as an operation opens it and closed at once; nothing is sent.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/session.h"
#include "link/module_link.h"
#include "platform/port_map.h"

namespace korvel::cli {
namespace {

struct PortState {
  std::int32_t n;
  std::string device;            // "" when the map names none
  bool exists;                   // a file is there
  std::optional<bool> terminal;  // none when it could not be told
  std::string state;             // "free", "busy", "no device", ...
  std::string reason;            // the system's words for a refusal
};

PortState Survey(Session& s, std::int32_t n) {
  PortState port{.n = n,
                 .device = s.portMap.DevicePath(n),
                 .exists = true,
                 .terminal = true,
                 .state = "free",
                 .reason = ""};
  const PortOpenResult opened = s.ports.Open(CommPortName(n));
  if (!opened.error) {
    s.ports.Close(opened.handle);
    return port;
  }
  port.reason = PortErrorText(*opened.error);
  switch (opened.error->kind) {
    case PortErrorKind::NoDevice:
      port.exists = false;
      port.terminal.reset();
      port.state = "no device";
      break;
    case PortErrorKind::Busy:
      port.state = "busy";
      break;
    case PortErrorKind::Permission:
      port.terminal.reset();
      port.state = "no permission";
      break;
    case PortErrorKind::NotATerminal:
      port.terminal = false;
      port.state = "not a terminal";
      break;
    case PortErrorKind::Other:
      std::error_code ignored;
      port.exists = std::filesystem::exists(port.device, ignored);
      port.terminal.reset();
      port.state = "error";
      break;
  }
  return port;
}

std::string YesNo(std::optional<bool> value) {
  return value ? (*value ? "yes" : "no") : "?";
}

void PrintPort(Session& s, const PortState& port) {
  JsonObject json;
  json.Number("port", port.n).Text("device", port.device);
  json.Bool("exists", port.exists);
  if (port.terminal)
    json.Bool("terminal", *port.terminal);
  else
    json.Null("terminal");
  json.Text("state", port.state);
  if (!port.reason.empty())
    json.Text("reason", port.reason);
  char line[160];
  std::snprintf(line, sizeof line, "%-6s %-20s %-7s %-8s %s",
                ("COM" + std::to_string(port.n)).c_str(),
                port.device.empty() ? "-" : port.device.c_str(), port.exists ? "yes" : "no",
                YesNo(port.terminal).c_str(), port.state.c_str());
  const std::string reason = port.reason.empty() ? "" : " (" + port.reason + ")";
  s.Print(json, {line + reason});
}

}  // namespace

int RunPorts(Session& s) {
  if (!s.options.json)
    s.out << "PORT   DEVICE               EXISTS  TERMINAL STATE\n";
  for (std::int32_t n = kFirstPort; n <= kLastPort; ++n) {
    if (s.interrupted != 0)
      return s.Interrupted();  // between two ports: the last one is closed again
    PrintPort(s, Survey(s, n));
  }
  return kExitOk;
}

}  // namespace korvel::cli

/*
 * Finds out the state of serial ports and puts it into words. SurveyPort opens a COM port, closes
 * it again and fills a PortState; when the open is refused, Refused corrects that state by the
 * kind of error. Only then is the adapter looked up, because the lookup depends on whether the
 * device exists. UnmappedDevices adds the devices present that no surveyed port leads to. PortJson
 * and DetailLines turn the same PortState into JSON and into text.
 */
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
  // Only the fields a refusal changes are set from here on; the rest keep the values SurveyPort
  // started with.
  port.state = WordsOf(error.kind).state;
  switch (error.kind) {
    case PortErrorKind::NoDevice:
      // Also keeps SurveyPort from looking for an adapter.
      port.exists = false;
      port.terminal.reset();
      break;
    case PortErrorKind::Busy:
      // A network address names no device on this machine whose holders could be listed.
      if (!IsNetworkAddress(port.device))
        port.holders = DeviceHolders(port.device);
      break;
    case PortErrorKind::Permission:
      // The open was turned down, so whether this is a terminal stays unknown. DetailLines and
      // PortJson take the advice they show from `access`.
      port.terminal.reset();
      port.access = DeviceAccessOf(port.device);
      break;
    case PortErrorKind::NotATerminal:
      // The one refusal that settles the question: a definite no, not an unknown.
      port.terminal = false;
      break;
    // The device is there and is a terminal, as SurveyPort already assumed.
    case PortErrorKind::OwnTerminal:
      break;
    case PortErrorKind::Other:
      // The overload with an error code does not throw; when the check itself fails, the device
      // counts as absent.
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
  // canonical() fails for a path that does not exist. Keeping the path as given still lets it be
  // compared as text.
  return ec ? path : resolved.string();
}

}  // namespace

PortState SurveyPort(Session& s, std::int32_t n) {
  // The map read once: the device shown is the one opened.
  const ResolvedPort resolved = s.program.portMap().Resolve(PortId::Com(n));
  // Starts as a port that opened without trouble.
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
  // Only a successful open has a handle to close. Without the close the survey itself would keep
  // the port in use.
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

// Both sides are compared after following links. If the map names a link under /dev/serial/by-id
// that leads to /dev/ttyUSB0, then /dev/ttyUSB0 counts as mapped.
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
    // Initialisers run in the order written, so `.device` has copied the path before `.serial`
    // moves the whole device away. `device` must not be used after this.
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

namespace {

JsonObject UsbJson(const UsbIdentity& usb) {
  return JsonObject()
      .Text("vendorId", usb.vendorId)
      .Text("productId", usb.productId)
      .Text("manufacturer", usb.manufacturer)
      .Text("product", usb.product)
      .Text("serial", usb.serial);
}

}  // namespace

// What is unknown is written as null (port, terminal, driver, usb) and empty lists stay as empty
// lists, so those keys are there for every port. Only "reason" and "access" are left out when
// there is nothing to say.
JsonObject PortJson(const PortState& port) {
  JsonObject json;
  if (port.n)
    json.Number("port", *port.n);
  else
    json.Null("port");
  json.Text("device", port.device).Bool("exists", port.exists);
  if (port.terminal)
    json.Bool("terminal", *port.terminal);
  else
    json.Null("terminal");
  json.Text("state", port.state);
  if (!port.reason.empty())
    json.Text("reason", port.reason);
  json.Texts("names", port.serial ? port.serial->stableNames : std::vector<std::string>{});
  if (port.serial && !port.serial->driver.empty())
    json.Text("driver", port.serial->driver);
  else
    json.Null("driver");
  if (port.serial && port.serial->usb)
    json.Object("usb", UsbJson(*port.serial->usb));
  else
    json.Null("usb");
  std::vector<JsonObject> holders;
  for (const DeviceHolder& holder : port.holders)
    holders.push_back(JsonObject().Number("pid", holder.pid).Text("program", holder.program));
  json.Objects("holders", holders);
  if (port.access) {
    json.Object("access", JsonObject()
                              .Text("group", port.access->group)
                              .Bool("member", port.access->sessionInGroup)
                              .Text("fix", AccessFix(*port.access, port.device)));
  }
  return json;
}

// The lines under a port's row: its names, its adapter, who holds it, what fixes a refusal.
std::vector<std::string> DetailLines(const PortState& port) {
  std::vector<std::string> lines;
  // A row's port column is six wide with a space after it, so seven spaces put these lines under
  // the device.
  const std::string indent(7, ' ');
  if (port.serial) {
    for (const std::string& name : port.serial->stableNames)
      lines.push_back(indent + name);
    lines.push_back(indent + AdapterText(*port.serial));
  }
  for (const DeviceHolder& holder : port.holders)
    lines.push_back(indent + "held by " + holder.program + " (pid " + std::to_string(holder.pid) +
                    ")");
  // With no advice to give, the group is not shown here, though PortJson still writes it.
  if (port.access && !AccessFix(*port.access, port.device).empty())
    lines.push_back(indent + "group " + port.access->group + ": " +
                    AccessFix(*port.access, port.device));
  // COMn is printed as it stands, for the user to put in a number.
  if (!port.n)
    lines.push_back(indent + "korvel-cli ports --assign COMn " + port.device +
                    " gives it a number");
  return lines;
}

}  // namespace korvel::cli

/*
 * Notes why ports would not open and turns those notes into text for the user. PortWatch passes
 * calls on to the wrapped backend and, on the way, keeps two maps: refusals_ by port number, and
 * open_ by handle, which leads a later line setting refusal back to its port. RefusalText then
 * words a noted refusal, asking the system at that moment who holds the device or who may open it.
 */
#include "core/port_watch.h"

#include <algorithm>

#include "platform/network_port.h"
#include "platform/serial_devices.h"

namespace korvel {
namespace {

// Who holds the device, as far as this user may see: "minicom (pid 4242)".
std::string BusyText(const std::string& device) {
  // Looked up when the text is made, not when the open failed, so a holder that has gone since
  // leaves the list empty and the general reason is given instead.
  const std::vector<DeviceHolder> holders = DeviceHolders(device);
  const PortErrorWords& words = WordsOf(PortErrorKind::Busy);
  if (holders.empty())
    return std::string(words.refusal) + ", " + words.reason;
  const bool locked = std::any_of(holders.begin(), holders.end(),
                                  [](const DeviceHolder& holder) { return holder.locks; });
  const std::string names = HolderNames(holders);
  if (locked)
    return std::string(words.refusal) + ", held by " + names;
  // Open, in exclusive mode, but nobody locks it: a run killed before it could close the
  // port leaves the mode set while something else keeps the device open.
  return std::string(words.refusal) + ": open in " + names +
         " but locked by none, so a program that was killed may have left it exclusive; "
         "unplug and plug in the adapter, or restart " +
         holders.front().program;
}

std::string PermissionText(const std::string& device) {
  const std::optional<DeviceAccess> access = DeviceAccessOf(device);
  // Empty both when the access could not be read and when AccessFix knows no remedy; the general
  // advice about the group then stands in.
  const std::string fix = access ? AccessFix(*access, device) : "";
  const std::string refusal = WordsOf(PortErrorKind::Permission).refusal;
  if (fix.empty())
    return refusal +
           "; join the 'dialout' group (sudo usermod -aG dialout $USER), then log in again";
  return refusal + "; " + fix;
}

std::string KindText(const PortError& error, const std::string& device) {
  // A network address has no local holders to look up, so it gets a fixed text before BusyText is
  // reached.
  if (error.kind == PortErrorKind::Busy)
    return IsNetworkAddress(device) ? "busy, the device server has another client"
                                    : BusyText(device);
  if (error.kind == PortErrorKind::Permission)
    return PermissionText(device);
  return WordsOf(error.kind).refusal;
}

}  // namespace

std::string HolderNames(const std::vector<DeviceHolder>& holders) {
  const bool locked = std::any_of(holders.begin(), holders.end(),
                                  [](const DeviceHolder& holder) { return holder.locks; });
  // Where a program locks it, that one holds it; the others only keep it open.
  std::string names;
  // With one program that locks and another that merely has the device open, just the first is
  // named; with no lock among them, both are, parted by a comma.
  for (const DeviceHolder& holder : holders) {
    if (!locked || holder.locks)
      names += (names.empty() ? "" : ", ") + holder.program + " (pid " +
               std::to_string(holder.pid) + ")";
  }
  return names;
}

std::string AdapterText(const SerialDevice& device) {
  const std::optional<UsbIdentity>& usb = device.usb;
  std::string adapter = usb ? "USB " + usb->vendorId + ":" + usb->productId : "built-in";
  if (usb && !usb->manufacturer.empty())
    adapter += " " + usb->manufacturer;
  if (usb && !usb->product.empty())
    adapter += " " + usb->product;
  if (usb && !usb->serial.empty())
    adapter += ", serial " + usb->serial;
  return adapter + ", driver " + device.driver;
}

std::string AccessFix(const DeviceAccess& access, const std::string& device) {
  // The order matters: while the device is closed to its group, joining that group would not help,
  // so this comes first. Next comes a session already in the group, where nothing is left to
  // advise, then a membership that waits for a new login.
  if (!access.groupOpens)
    return "the device is not open to its group " + access.group + ": sudo chmod g+rw " + device;
  if (access.sessionInGroup)
    return "";
  if (access.userInGroup)
    return "you were added to " + access.group + " since this login: log in again";
  return "sudo usermod -aG " + access.group + " $USER, then log in again";
}

PortOpenResult PortWatch::Open(const ResolvedPort& port) {
  PortOpenResult result = SerialPortWrapper::Open(port);
  if (result.error) {
    refusals_[port.number] = PortRefusal{.device = port.device, .error = *result.error};
  } else {
    refusals_.erase(port.number);
    // LineSettingRefusal gets a handle and no port, so number and device are kept here until
    // Close.
    open_[result.handle] = {port.number, port.device};
  }
  return result;
}

std::optional<PortError> PortWatch::LineSettingRefusal(PortHandle handle) {
  std::optional<PortError> refusal = SerialPortWrapper::LineSettingRefusal(handle);
  const auto port = open_.find(handle);
  if (refusal && port != open_.end())
    refusals_[port->second.first] = PortRefusal{.device = port->second.second, .error = *refusal};
  return refusal;
}

void PortWatch::Close(PortHandle handle) {
  // The noted refusal stays: a port that opened but refused its line setting can still be
  // explained after it is closed.
  open_.erase(handle);
  SerialPortWrapper::Close(handle);
}

BackendWrapper Watching(PortWatch*& watch) {
  // `watch` is captured by reference and written when the wrapper is called, so the caller's
  // pointer must still exist then. It becomes dangling once the returned backend is destroyed.
  return [&watch](std::unique_ptr<SerialPortBackend> system) {
    auto watching = std::make_unique<PortWatch>(std::move(system));
    watch = watching.get();
    return watching;
  };
}

std::string RefusalText(std::int32_t n, const PortRefusal& refusal) {
  const std::string device = refusal.device.empty() ? "no device mapped" : refusal.device;
  // A number below COM1 stands for a device named by its path alone; on Windows the device
  // is the port's own name, said once.
  const std::string name = PortId::Com(n).ValueName();
  // For n = 3, device /dev/ttyUSB0 gives "COM3 (/dev/ttyUSB0)" and device COM3 gives "COM3".
  const std::string port = n < kFirstPort   ? device
                           : device == name ? name
                                            : name + " (" + device + ")";
  return port + ": " + KindText(refusal.error, refusal.device) + " (" +
         PortErrorText(refusal.error) + ")";
}

}  // namespace korvel

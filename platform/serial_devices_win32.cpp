// Windows: SetupAPI lists the present devices of the Ports class with their friendly name,
// the COM name in their device key, their driver service and their ids.
#include <windows.h>
// windows.h first: setupapi.h builds on it.
#include <setupapi.h>

#include <algorithm>

#include "platform/detail/utf16.h"
#include "platform/port_id.h"
#include "platform/serial_devices.h"

namespace korvel {
namespace {

// The device setup class of COM and LPT ports.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::string Utf8(const std::wstring& wide) {
  return Utf16leToUtf8Lenient(
      std::string_view(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)));
}

// A text property of the device; for a list (the hardware ids), its first entry.
std::wstring Property(HDEVINFO set, SP_DEVINFO_DATA& data, DWORD property) {
  wchar_t buffer[512] = {};
  if (!SetupDiGetDeviceRegistryPropertyW(set, &data, property, nullptr,
                                         reinterpret_cast<BYTE*>(buffer), sizeof buffer - 2,
                                         nullptr))
    return L"";
  return buffer;
}

std::wstring InstanceId(HDEVINFO set, SP_DEVINFO_DATA& data) {
  wchar_t buffer[512] = {};
  return SetupDiGetDeviceInstanceIdW(set, &data, buffer, 511, nullptr) ? buffer : L"";
}

// "COM3" from the device's own key; "" for a port without one (a printer port).
std::wstring PortName(HDEVINFO set, SP_DEVINFO_DATA& data) {
  HKEY key = SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE)
    return L"";
  wchar_t name[64] = {};
  DWORD size = sizeof name - 2;
  DWORD type = 0;
  const bool read = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                     reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  return read ? name : L"";
}

SerialDevice Describe(HDEVINFO set, SP_DEVINFO_DATA& data, const std::wstring& port) {
  SerialDevice device{.path = Utf8(port),
                      .stableNames = {},
                      .description = Utf8(Property(set, data, SPDRP_FRIENDLYNAME)),
                      .driver = Utf8(Property(set, data, SPDRP_SERVICE)),
                      .usb = std::nullopt};
  // The instance id carries the serial number; the hardware id alone does not.
  device.usb = ParseHardwareId(Utf8(InstanceId(set, data)));
  if (!device.usb)
    device.usb = ParseHardwareId(Utf8(Property(set, data, SPDRP_HARDWAREID)));
  if (device.usb)
    device.usb->product = Utf8(Property(set, data, SPDRP_DEVICEDESC));
  if (device.usb)
    device.usb->manufacturer = Utf8(Property(set, data, SPDRP_MFG));
  return device;
}

}  // namespace

std::vector<SerialDevice> ListSerialDevices(const SystemRoots&) {
  std::vector<SerialDevice> devices;
  HDEVINFO set = SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE)
    return devices;
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    const std::wstring port = PortName(set, data);
    if (PortId::NumberOfName(Utf8(port)))
      devices.push_back(Describe(set, data, port));
  }
  SetupDiDestroyDeviceInfoList(set);
  std::sort(devices.begin(), devices.end(),
            [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
  return devices;
}

std::optional<SerialDevice> FindSerialDevice(const std::string& path, const SystemRoots& roots) {
  for (SerialDevice& device : ListSerialDevices(roots)) {
    if (device.path == path)
      return std::move(device);
  }
  return std::nullopt;
}

std::vector<DeviceHolder> DeviceHolders(const std::string&, const SystemRoots&) {
  return {};
}

std::optional<DeviceAccess> DeviceAccessOf(const std::string&) {
  return std::nullopt;
}

}  // namespace korvel

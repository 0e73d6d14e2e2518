#include "cli/aim.h"

#include "core/operations.h"
#include "core/settings.h"
#include "core/utf8.h"
#include "link/module_link.h"

namespace korvel::cli {

std::optional<PortId> PortStandIn(const Options& options) {
  if (!options.device)
    return std::nullopt;
  return PortId::Device(*options.device, options.port.value_or(kDeviceOnlyPort));
}

bool AimedByOptions(const Options& options) {
  return options.port || options.device || options.lineSetting;
}

namespace {

// --port or --device without --setting, and no setting answered there.
int ReportNoModuleOnPort(Session& s, std::int32_t port) {
  if (WrongModule(s))
    return s.Fail({}, WrongModuleText(s, port));
  std::vector<std::string> lines = s.RefusalLines(port);
  const std::string message =
      PortWithDevice(s, port) + ": no module answered at any of the twelve line settings";
  return s.Fail(lines, message);
}

}  // namespace

int AimAtModule(Session& s, bool locate) {
  const Options& o = s.options;
  Program& program = s.program;
  // --setting alone still talks to the remembered port.
  if (!o.port && !o.device && !s.Remembered())
    return kExitFailed;
  if (!AimedByOptions(o))
    return kExitOk;
  // Only in memory: what the settings file remembers stays as it is.
  ToolSettings& settings = program.ToolSettings;
  if (o.port || o.device)
    settings.ScanCommNo = o.port.value_or(kDeviceOnlyPort);
  if (o.lineSetting) {
    settings.ScanBaudRateNo = *o.lineSetting;
    settings.ScanBaudRate = LineSettingTable[static_cast<std::size_t>(*o.lineSetting)];
    program.ModuleReady = true;
    return kExitOk;
  }
  program.ModuleReady = false;
  if (!locate)
    return kExitOk;
  // All twelve settings (the remembered one belongs to another port), remembering nothing.
  const std::int32_t port = settings.ScanCommNo;
  PanelTexts texts = s.Texts();
  const OperationResult located = s.Ran(LocateModule(
      program, texts,
      ScanRequest{.common = s.Request(),
                  .reach = {.remembered = false, .first = port, .last = port, .remember = false},
                  .locked = false}));
  // Found, the program's settings name where (in memory only).
  program.ModuleReady = located.found;
  if (located.found)
    return kExitOk;
  return ReportNoModuleOnPort(s, port);
}

std::string PortName(const Session& s, std::int32_t n) {
  return PortId::Device(s.program.portMap().DevicePath(n), n).DisplayName();
}

std::string PortWithDevice(const Session& s, std::int32_t n) {
  const std::string device = s.program.portMap().DevicePath(n);
  // On Windows the device is the port's own name, said once.
  if (n == kDeviceOnlyPort || device.empty() || device == PortName(s, n))
    return PortName(s, n);
  return PortName(s, n) + " (" + device + ")";
}

void AddModuleFields(const Session& s, JsonObject& json, std::int32_t port,
                     const std::string& setting, const std::string& serial) {
  if (port == kDeviceOnlyPort)
    json.Null("port");
  else
    json.Number("port", port);
  json.Text("device", s.program.portMap().DevicePath(port)).Text("setting", setting);
  if (serial.empty())
    json.Null("serial");
  else
    json.Text("serial", serial);
}

bool WrongModule(const Session& s) {
  return !s.answeredSerial.empty() && !IsRequiredSerial(s.options.serial, s.answeredSerial);
}

std::string WrongModuleText(const Session& s, std::int32_t port) {
  return PortWithDevice(s, port) + " holds the module " + ToUtf8(s.answeredSerial, 0) + ", not " +
         *s.options.serial + ": nothing more was sent to it";
}

}  // namespace korvel::cli

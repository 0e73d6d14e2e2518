// scan, info, set-baud and clear: the window's operations on the command line, with
// the result printed once they are over.
#include <string>
#include <vector>

#include "cli/cli_view.h"
#include "cli/session.h"
#include "core/operations.h"
#include "core/settings.h"
#include "core/utf8.h"
#include "link/module_link.h"

namespace korvel::cli {
namespace {

// What the module sent, shown byte for byte (as Latin-1) whatever the language.
std::string ModuleText(const std::string& bytes) {
  return ToUtf8(bytes, 0);
}

std::string PortText(std::int32_t n) {
  return "COM" + std::to_string(n);
}

// The module the scan found: port, line setting and what it read.
int ReportModule(Session& s, const CliView& view, std::int32_t port) {
  Program& program = s.program;
  if (!view.Succeeded() || !program.ModuleReady)
    return ReportFailure(s, view, port);
  const ToolSettings& settings = program.ToolSettings;
  const std::string device = program.portMap().DevicePath(settings.ScanCommNo);
  JsonObject json = s.Result(true);
  json.Number("port", settings.ScanCommNo)
      .Text("device", device)
      .Text("setting", settings.ScanBaudRate)
      .Text("serial", ModuleText(program.ModuleSerial))
      .Text("version", ModuleText(program.ModuleVersion))
      .Text("customer", ModuleText(program.ModuleCustomer))
      .Text("message", s.Utf8(view.Text(InfoPanel::Message)));
  s.Print(json, {s.Utf8(view.Text(InfoPanel::Message)),
                 PortText(settings.ScanCommNo) + " (" + device + ") " + settings.ScanBaudRate,
                 s.Utf8(view.Text(InfoPanel::Serial)), s.Utf8(view.Text(InfoPanel::Version)),
                 s.Utf8(view.Text(InfoPanel::Customer))});
  return kExitOk;
}

// The window's scan over one port: the remembered port first only when it is that port.
ScanReach ReachOf(const Session& s) {
  if (!s.options.port)
    return kFullScan;
  const std::int32_t n = *s.options.port;
  return ScanReach{.remembered = s.program.ToolSettings.ScanCommNo == n, .first = n, .last = n};
}

}  // namespace

int RunScan(Session& s) {
  CliView view(kDefaultLineSettingIndex, !s.options.noLock);
  ScanModule(s.program, view, ReachOf(s));
  return ReportModule(s, view, s.options.port.value_or(0));
}

int RunInfo(Session& s) {
  if (!s.Remembered())
    return kExitFailed;
  CliView view(kDefaultLineSettingIndex, true);
  // No sweep: only the remembered port at the remembered setting.
  ScanModule(s.program, view, ScanReach{.remembered = true, .first = kFirstPort, .last = 0});
  return ReportModule(s, view, s.program.ToolSettings.ScanCommNo);
}

int RunSetBaud(Session& s) {
  if (!s.Remembered())
    return kExitFailed;
  const ToolSettings remembered = s.program.ToolSettings;
  CliView view(s.options.settingIndex, true);
  SetModuleBaudRate(s.program, view);
  if (!view.Succeeded())
    return ReportFailure(s, view, remembered.ScanCommNo);
  const std::string setting = LineSettingTable[static_cast<std::size_t>(s.options.settingIndex)];
  const std::string message = s.Utf8(view.Text(InfoPanel::Message));
  JsonObject json = s.Result(true);
  json.Number("port", remembered.ScanCommNo)
      .Text("setting", setting)
      .Bool("saved", false)
      .Text("message", message);
  s.Print(json, {message, PortText(remembered.ScanCommNo) + " now runs at " + setting +
                              "; not saved: the settings keep " + remembered.ScanBaudRate +
                              " until 'korvel-cli scan --no-lock' finds the module again"});
  return kExitOk;
}

int RunClear(Session& s) {
  if (!s.Remembered())
    return kExitFailed;
  CliView view(LineSettingIndex(s.program.ToolSettings.ScanBaudRateNo), true);
  ClearCustomerRegister(s.program, view);
  const std::int32_t port = s.program.ToolSettings.ScanCommNo;
  if (!view.Succeeded())
    return ReportFailure(s, view, port);
  const std::string message = s.Utf8(view.Text(InfoPanel::Message));
  JsonObject json = s.Result(true);
  json.Number("port", port).Text("message", message);
  s.Print(json, {message});
  return kExitOk;
}

}  // namespace korvel::cli

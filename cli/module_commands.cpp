// scan, info, set-baud and clear: the window's operations on the command line, with
// the result printed once they are over.
#include <string>
#include <vector>

#include "cli/aim.h"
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

// The module the scan found: port, line setting and what it read.
int ReportModule(Session& s, const CliView& view, std::optional<std::int32_t> port) {
  Program& program = s.program;
  if (!view.Succeeded() || !program.ModuleReady)
    return ReportFailure(s, view, port);
  const ToolSettings& settings = program.ToolSettings;
  JsonObject json = s.Result(true);
  AddModuleFields(s, json, settings.ScanCommNo, settings.ScanBaudRate,
                  ModuleText(program.ModuleSerial));
  json.Text("version", ModuleText(program.ModuleVersion))
      .Text("customer", ModuleText(program.ModuleCustomer));
  // Only a command that saved says whether it did (the warning is on standard error).
  if (program.LastSave)
    json.Bool("saved", program.LastSave->has_value());
  json.Text("message", s.Utf8(view.Text(InfoPanel::Message)));
  s.Print(json, {s.Utf8(view.Text(InfoPanel::Message)),
                 PortWithDevice(s, settings.ScanCommNo) + " " + settings.ScanBaudRate,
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

// A scan with the lock box checked tries one setting per port: say which, and the way out.
int ReportNotFound(Session& s, const CliView& view) {
  if (s.options.noLock)
    return ReportFailure(s, view, s.options.port);
  std::vector<std::string> lines = s.RefusalLines(s.options.port);
  lines.push_back("only " + s.program.ToolSettings.ScanBaudRate +
                  " was tried (the remembered setting); 'korvel-cli scan --no-lock' tries all "
                  "twelve");
  return s.Fail(lines, s.Utf8(view.Text(InfoPanel::Message)));
}

}  // namespace

int RunScan(Session& s) {
  if (s.options.all)
    return RunScanAll(s);
  CliView view(kDefaultLineSettingIndex, !s.options.noLock);
  s.program.AnsweredSerial.clear();
  ScanModule(s.program, view, ReachOf(s));
  const bool answered = !s.program.AnsweredSerial.empty();
  if (!answered && !s.options.noLock && view.errors().empty())
    return ReportNotFound(s, view);
  return ReportModule(s, view, s.options.port);
}

int RunInfo(Session& s) {
  if (const int status = AimAtModule(s, false); status != kExitOk)
    return status;
  const std::int32_t port = s.program.ToolSettings.ScanCommNo;
  if (AimedByOptions(s.options)) {
    // The sweep of that one port, remembering nothing: at the given setting alone (the
    // lock box checked), or over all twelve.
    CliView view(kDefaultLineSettingIndex, s.options.lineSetting.has_value());
    ScanModule(s.program, view,
               ScanReach{.remembered = false, .first = port, .last = port, .remember = false});
    return ReportModule(s, view, port);
  }
  CliView view(kDefaultLineSettingIndex, true);
  // No sweep: only the module's port at its setting.
  ScanModule(s.program, view, ScanReach{.remembered = true, .first = kFirstPort, .last = 0});
  return ReportModule(s, view, port);
}

int RunSetBaud(Session& s) {
  const ToolSettings remembered = s.program.ToolSettings;
  if (const int status = AimAtModule(s, true); status != kExitOk)
    return status;
  const ToolSettings before = s.program.ToolSettings;
  CliView view(s.options.settingIndex, true);
  SetModuleBaudRate(s.program, view);
  if (!view.Succeeded())
    return ReportFailure(s, view, before.ScanCommNo);
  const std::string setting = LineSettingTable[static_cast<std::size_t>(s.options.settingIndex)];
  const std::string message = s.Utf8(view.Text(InfoPanel::Message));
  JsonObject json = s.Result(true);
  AddModuleFields(s, json, before.ScanCommNo, setting, ModuleText(s.program.AnsweredSerial));
  json.Text("was", before.ScanBaudRate).Bool("saved", false).Text("message", message);
  const std::string keep = AimedByOptions(s.options)
                               ? "; not saved"
                               : "; not saved: the settings keep " + remembered.ScanBaudRate +
                                     " until 'korvel-cli scan --no-lock' finds the module again";
  s.Print(json, {message, PortName(s, before.ScanCommNo) + " now runs at " + setting + keep});
  return kExitOk;
}

int RunClear(Session& s) {
  if (const int status = AimAtModule(s, true); status != kExitOk)
    return status;
  const ToolSettings& settings = s.program.ToolSettings;
  CliView view(LineSettingIndex(settings.ScanBaudRateNo), true);
  ClearCustomerRegister(s.program, view);
  if (!view.Succeeded())
    return ReportFailure(s, view, settings.ScanCommNo);
  const std::string message = s.Utf8(view.Text(InfoPanel::Message));
  JsonObject json = s.Result(true);
  AddModuleFields(s, json, settings.ScanCommNo, settings.ScanBaudRate,
                  ModuleText(s.program.AnsweredSerial));
  json.Text("message", message);
  s.Print(json, {message, PortWithDevice(s, settings.ScanCommNo) + " " + settings.ScanBaudRate +
                              ", module " + ModuleText(s.program.AnsweredSerial)});
  return kExitOk;
}

}  // namespace korvel::cli

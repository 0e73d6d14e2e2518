// scan, info, set-baud and clear: the window's operations on the command line, with
// the result printed once they are over.
#include <string>
#include <vector>

#include "cli/aim.h"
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
int ReportModule(Session& s, const PanelTexts& texts, const OperationResult& result,
                 std::optional<std::int32_t> port) {
  if (!result.Succeeded() || !s.program.ModuleReady)
    return ReportFailure(s, texts, result, port);
  const ModulePlace& module = result.module;
  JsonObject json = s.Result(true);
  AddModuleFields(s, json, module.port, module.setting, ModuleText(result.serial));
  json.Text("version", ModuleText(result.version)).Text("customer", ModuleText(result.customer));
  // Only a command that saved says whether it did (the warning is on standard error).
  if (result.save)
    json.Bool("saved", result.save->has_value());
  const std::string message = s.Utf8(texts.Text(InfoPanel::Message));
  json.Text("message", message);
  s.Print(json, {message, PortWithDevice(s, module.port) + " " + module.setting,
                 s.Utf8(texts.Text(InfoPanel::Serial)), s.Utf8(texts.Text(InfoPanel::Version)),
                 s.Utf8(texts.Text(InfoPanel::Customer))});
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
int ReportNotFound(Session& s, const PanelTexts& texts, const OperationResult& result) {
  if (s.options.noLock)
    return ReportFailure(s, texts, result, s.options.port);
  std::vector<std::string> lines = s.RefusalLines(s.options.port);
  lines.push_back("only " + s.program.ToolSettings.ScanBaudRate +
                  " was tried (the remembered setting); 'korvel-cli scan --no-lock' tries all "
                  "twelve");
  return s.Fail(lines, s.Utf8(texts.Text(InfoPanel::Message)));
}

// The sweep of one port, remembering nothing, or (`reach`) the module's port alone.
ScanRequest InfoScan(const Session& s, const ScanReach& reach, bool locked) {
  return ScanRequest{.common = s.Request(), .reach = reach, .locked = locked};
}

}  // namespace

int RunScan(Session& s) {
  if (s.options.all)
    return RunScanAll(s);
  PanelTexts texts = s.Texts();
  const OperationResult result = s.Ran(ScanModule(
      s.program, texts,
      ScanRequest{.common = s.Request(), .reach = ReachOf(s), .locked = !s.options.noLock}));
  if (!result.answered && !s.options.noLock && result.error.empty())
    return ReportNotFound(s, texts, result);
  return ReportModule(s, texts, result, s.options.port);
}

int RunInfo(Session& s) {
  if (const int status = AimAtModule(s, false); status != kExitOk)
    return status;
  const std::int32_t port = s.program.ToolSettings.ScanCommNo;
  PanelTexts texts = s.Texts();
  // The sweep of that one port, remembering nothing: at the given setting alone (the lock
  // box checked), or over all twelve. Not aimed: no sweep, the module's port at its setting.
  const ScanRequest request =
      AimedByOptions(s.options)
          ? InfoScan(s, {.remembered = false, .first = port, .last = port, .remember = false},
                     s.options.lineSetting.has_value())
          : InfoScan(s, {.remembered = true, .first = kFirstPort, .last = 0}, true);
  const OperationResult result = s.Ran(ScanModule(s.program, texts, request));
  return ReportModule(s, texts, result, port);
}

int RunSetBaud(Session& s) {
  const ToolSettings remembered = s.program.ToolSettings;
  if (const int status = AimAtModule(s, true); status != kExitOk)
    return status;
  const ToolSettings before = s.program.ToolSettings;
  PanelTexts texts = s.Texts();
  const OperationResult result = s.Ran(SetModuleBaudRate(
      s.program, texts,
      BaudRateRequest{.common = s.Request(), .settingIndex = s.options.settingIndex}));
  if (!result.Succeeded())
    return ReportFailure(s, texts, result, before.ScanCommNo);
  const std::string setting = LineSettingTable[static_cast<std::size_t>(s.options.settingIndex)];
  const std::string message = s.Utf8(texts.Text(InfoPanel::Message));
  JsonObject json = s.Result(true);
  AddModuleFields(s, json, before.ScanCommNo, setting, ModuleText(s.answeredSerial));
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
  PanelTexts texts = s.Texts();
  const OperationResult result = s.Ran(ClearCustomerRegister(s.program, texts, s.Request()));
  if (!result.Succeeded())
    return ReportFailure(s, texts, result, settings.ScanCommNo);
  const std::string message = s.Utf8(texts.Text(InfoPanel::Message));
  JsonObject json = s.Result(true);
  AddModuleFields(s, json, settings.ScanCommNo, settings.ScanBaudRate,
                  ModuleText(s.answeredSerial));
  json.Text("message", message);
  s.Print(json, {message, PortWithDevice(s, settings.ScanCommNo) + " " + settings.ScanBaudRate +
                              ", module " + ModuleText(s.answeredSerial)});
  return kExitOk;
}

}  // namespace korvel::cli

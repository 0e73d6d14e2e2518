// set-baud: the window's baud-rate switch on the command line; nothing is remembered.
#include <string>

#include "cli/aim.h"
#include "cli/commands/commands.h"
#include "cli/module_result.h"
#include "cli/session.h"
#include "core/operations.h"
#include "core/settings.h"
#include "link/module_link.h"

namespace korvel::cli {

// Aims at a module, asks it to change its baud rate, and reports the new setting beside the old; a
// failure on the way becomes the exit status.
int RunSetBaud(Session& s) {
  // Copied before AimAtModule, since the closing text quotes the baud rate the settings held
  // before aiming.
  const ToolSettings remembered = s.program.ToolSettings;
  if (const int status = AimAtModule(s, true); status != kExitOk)
    return status;
  // A copy, not a reference: "was" and the port are reported as they stood after aiming and before
  // the switch ran.
  const ToolSettings before = s.program.ToolSettings;
  PanelTexts texts = s.Texts();
  const OperationResult result = s.Ran(SetModuleBaudRate(
      s.program, texts,
      BaudRateRequest{.common = s.Request(), .settingIndex = s.options.settingIndex}));
  if (!result.Succeeded())
    return ReportFailure(s, texts, result, before.ScanCommNo);
  // The index must lie within LineSettingTable; it is the same one the request carried.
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

}  // namespace korvel::cli

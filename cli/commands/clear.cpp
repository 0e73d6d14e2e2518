// clear: the window's Clear on the command line, wiping the module's customer text.
#include <string>

#include "cli/aim.h"
#include "cli/commands/commands.h"
#include "cli/module_result.h"
#include "cli/session.h"
#include "core/operations.h"
#include "core/settings.h"

namespace korvel::cli {

int RunClear(Session& s) {
  // A failed aim ends the command with its own status before any wipe is tried.
  if (const int status = AimAtModule(s, true); status != kExitOk)
    return status;
  // A reference, not a copy: the port and setting reported below are those in force after the
  // operation.
  const ToolSettings& settings = s.program.ToolSettings;
  PanelTexts texts = s.Texts();
  const OperationResult result = s.Ran(ClearCustomerRegister(s.program, texts, s.Request()));
  // The same `texts` that followed the operation goes to the failure report, so it can use what
  // the panels showed.
  if (!result.Succeeded())
    return ReportFailure(s, texts, result, settings.ScanCommNo);
  // Panel texts are catalogue bytes, so they are converted before they reach the JSON or the
  // terminal.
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

/*
 * Turns a scan's outcome into the command's printed result and exit status, with the module's
 * bytes made into UTF-8 on the way.
 */
#include "cli/module_result.h"

#include "cli/aim.h"
#include "core/utf8.h"

namespace korvel::cli {

std::string ModuleText(const std::string& bytes) {
  return ToUtf8(bytes, 0);
}

// Success needs both the operation's result and ModuleReady; `port` serves the failure report
// only, as success names the port the scan found. "saved" is left out when result.save is unset,
// and is false when it is set but holds nothing.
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

}  // namespace korvel::cli

// info: what the module says of itself, read as the window's scan reads it.
#include "cli/aim.h"
#include "cli/commands/commands.h"
#include "cli/module_result.h"
#include "cli/session.h"
#include "core/operations.h"
#include "core/settings.h"

namespace korvel::cli {
namespace {

// The sweep of one port, remembering nothing, or (`reach`) the module's port alone.
ScanRequest InfoScan(const Session& s, const ScanReach& reach, bool locked) {
  return ScanRequest{.common = s.Request(), .reach = reach, .locked = locked};
}

}  // namespace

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

}  // namespace korvel::cli

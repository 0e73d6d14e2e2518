// scan: the window's scan on the command line, the result printed once it is over.
#include <string>
#include <vector>

#include "cli/commands/commands.h"
#include "cli/module_result.h"
#include "cli/session.h"
#include "core/operations.h"
#include "core/settings.h"

namespace korvel::cli {
namespace {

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

}  // namespace korvel::cli

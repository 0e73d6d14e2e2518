// check: how a port in doubt answers. The open as `ports` sees it (who holds the port, who
// may open it, the adapter), then presence checks ("S01", nothing else) at the given or found
// setting: each reply timed, the answers lost and the replies damaged counted, and the line's
// error counts where the driver keeps them.
#include <string>
#include <vector>

#include "cli/aim.h"
#include "cli/commands/commands.h"
#include "cli/module_result.h"
#include "cli/port_survey.h"
#include "cli/session.h"
#include "core/line_check.h"
#include "core/operations.h"

namespace korvel::cli {
namespace {

constexpr std::int32_t kDefaultChecks = 20;
constexpr char kNotCounted[] = "not counted by this device";

std::string Figures(const ReplyTimeFigures& f) {
  return "min " + std::to_string(f.min) + ", median " + std::to_string(f.median) +
         ", 95th percentile " + std::to_string(f.p95) + ", max " + std::to_string(f.max);
}

std::string Counts(const LineErrorCounts& c) {
  return "framing " + std::to_string(c.framing) + ", parity " + std::to_string(c.parity) +
         ", overrun " + std::to_string(c.overrun) + ", break " + std::to_string(c.breaks);
}

JsonObject FiguresJson(const ReplyTimeFigures& f) {
  return JsonObject()
      .Number("min", f.min)
      .Number("median", f.median)
      .Number("p95", f.p95)
      .Number("max", f.max);
}

JsonObject CountsJson(const LineErrorCounts& c) {
  return JsonObject()
      .Number("framing", static_cast<std::int64_t>(c.framing))
      .Number("parity", static_cast<std::int64_t>(c.parity))
      .Number("overrun", static_cast<std::int64_t>(c.overrun))
      .Number("break", static_cast<std::int64_t>(c.breaks));
}

// The checks' result: text lines or one JSON object; status 0 only when every check was
// answered.
int Report(Session& s, const LineCheckResult& checked, const std::optional<PortState>& open) {
  const ModulePlace& module = checked.result.module;
  const bool ok = checked.checks > 0 && checked.answered == checked.checks;
  const std::optional<ReplyTimeFigures> figures = FiguresOf(checked.replyMs);
  JsonObject json = s.Result(ok);
  AddModuleFields(s, json, module.port, module.setting, ModuleText(s.answeredSerial));
  if (open)
    json.Object("open", PortJson(*open));
  json.Number("checks", checked.checks)
      .Number("answered", checked.answered)
      .Number("lost", checked.lost)
      .Number("damaged", checked.damaged);
  if (figures)
    json.Object("reply_ms", FiguresJson(*figures));
  else
    json.Null("reply_ms");
  if (checked.lineErrors)
    json.Object("line_errors", CountsJson(*checked.lineErrors));
  else
    json.Null("line_errors");
  std::vector<std::string> lines;
  lines.push_back(PortWithDevice(s, module.port) + " at " + module.setting + ": " +
                  std::to_string(checked.checks) + " presence checks, " +
                  std::to_string(checked.answered) + " answered, " + std::to_string(checked.lost) +
                  " lost, " + std::to_string(checked.damaged) + " damaged");
  lines.push_back("reply time (ms): " + (figures ? Figures(*figures) : std::string("no reply")));
  lines.push_back("line errors: " +
                  (checked.lineErrors ? Counts(*checked.lineErrors) : std::string(kNotCounted)));
  s.Print(json, lines);
  return ok ? kExitOk : kExitFailed;
}

// The open as `ports` shows it, said first; nothing for a device no COM number maps.
std::optional<PortState> SurveyOpen(Session& s, std::int32_t port) {
  if (port <= 0)
    return std::nullopt;
  PortState state = SurveyPort(s, port);
  if (!s.options.json) {
    std::vector<std::string> lines = {PortWithDevice(s, port) + ": " + state.state +
                                      (state.reason.empty() ? "" : " (" + state.reason + ")")};
    for (std::string& detail : DetailLines(state))
      lines.push_back(std::move(detail));
    s.Print(JsonObject(), lines);
  }
  return state;
}

}  // namespace

int RunCheck(Session& s) {
  if (const int status = AimAtModule(s, true); status != kExitOk)
    return status;
  const std::int32_t port = s.program.ToolSettings.ScanCommNo;
  const std::optional<PortState> open = SurveyOpen(s, port);
  PanelTexts texts = s.Texts();
  const LineCheckRequest request{.common = s.Request(),
                                 .count = s.options.count.value_or(kDefaultChecks)};
  const std::optional<LineCheckResult> checked = CheckModuleLine(s.program, texts, request);
  const OperationResult ran = s.Ran(checked ? std::optional(checked->result) : std::nullopt);
  if (s.stopped)
    return s.Interrupted();
  if (WrongModule(s))
    return s.Fail({}, WrongModuleText(s, port));
  if (!checked || !checked->opened) {
    std::vector<std::string> lines = s.RefusalLines(port);
    if (!ran.error.empty())
      lines.push_back(ran.error);
    return s.Fail(lines, PortWithDevice(s, port) + ": the port did not open");
  }
  return Report(s, *checked, open);
}

}  // namespace korvel::cli

/*
 * Sends the same probe over and over on one open port and sorts each outcome into answered, lost
 * or damaged. CheckLine does the run inside RunOperation, and CheckModuleLine wraps it for the
 * program's own link. FiguresOf works apart from them, on the reply times they collect.
 */
#include "core/line_check.h"

#include <algorithm>
#include <cmath>

#include "core/commands.h"
#include "core/operation_steps.h"
#include "link/module_link.h"

namespace korvel {
namespace {

// The value at rank ceil(share * n) of the sorted times (1-based).
std::uint32_t NearestRank(const std::vector<std::uint32_t>& sorted, double share) {
  // With ten times, a share of 0.5 gives the fifth and 0.95 the tenth (9.5 rounded up). The list
  // must not be empty, which FiguresOf sees to.
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// One check; false when the module that answered is not the required one, which is then
// sent nothing more.
bool CheckOnce(Operation& op, LineCheckResult& out) {
  PauseBeforeAttempt(op);
  const bool answered = Asked(op, kProbeCommand, ProbeModule(op.link()));
  ++out.checks;
  if (answered) {
    ++out.answered;
    out.replyMs.push_back(op.link().LastReplyTime().value_or(0));
    // By now this check is counted and timed, so a wrong module's reply still shows in the
    // figures.
    if (!op.result.answered && !RequiredModuleAnswered(op))
      return false;
  } else if (op.link().LastHeard().bytes == 0) {
    ++out.lost;
  } else {
    ++out.damaged;
  }
  return true;
}

}  // namespace

std::optional<ReplyTimeFigures> FiguresOf(std::vector<std::uint32_t> replyMs) {
  if (replyMs.empty())
    return std::nullopt;
  std::sort(replyMs.begin(), replyMs.end());
  return ReplyTimeFigures{.min = replyMs.front(),
                          .median = NearestRank(replyMs, 0.5),
                          .p95 = NearestRank(replyMs, 0.95),
                          .max = replyMs.back()};
}

LineCheckResult CheckLine(const Workbench& bench, const LineCheckRequest& request,
                          OperationObserver& observer) {
  LineCheckResult out;
  out.result = RunOperation(bench, request.common, observer, std::nullopt, [&](Operation& op) {
    ScopedCommPort port(op);
    out.opened = port.IsOpen();
    if (!out.opened)
      return;
    for (std::int64_t i = 0; i < request.count; ++i) {
      if (!CheckOnce(op, out))
        break;
    }
    // Since the open: the checks' own faults and nothing else.
    out.lineErrors = op.link().ReadLineErrors();
  });
  return out;
}

std::optional<LineCheckResult> CheckModuleLine(Program& program, OperationObserver& observer,
                                               const LineCheckRequest& request) {
  // Filled from inside the callback, which itself can hand back only the OperationResult, not the
  // counts and times.
  std::optional<LineCheckResult> checked;
  const auto run = [&](const Workbench& bench, OperationObserver& follower) {
    checked = CheckLine(bench, request, follower);
    return checked->result;
  };
  if (!RunOnProgram(program, observer, run))
    return std::nullopt;
  return checked;
}

}  // namespace korvel

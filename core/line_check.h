// How a port in doubt answers: a number of presence checks ("S01", nothing else) at one
// setting, each timed, the answers lost and the replies damaged counted, and what the
// driver counted of the line's faults meanwhile. korvel-cli check runs it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/operations.h"
#include "platform/serial_port.h"

namespace korvel {

struct LineCheckRequest {
  // The module's port and the setting to check it at.
  OperationRequest common{};
  std::int64_t count = 20;
};

struct LineCheckResult {
  // The open (its finding, device), and whether a stop ended it.
  OperationResult result;
  bool opened = false;
  std::int64_t checks = 0;    // checks made
  std::int64_t answered = 0;  // answered with a reply that checks and has its length
  std::int64_t lost = 0;      // nothing came back
  std::int64_t damaged = 0;   // bytes came back, but no such reply
  // The reply time of each answered check, in ms, in order.
  std::vector<std::uint32_t> replyMs;
  // Counted by the driver while the port was open; nothing: not counted by this device.
  LineErrors lineErrors;
};

// Reply times at a glance, in ms: median and 95th percentile by nearest rank.
struct ReplyTimeFigures {
  std::uint32_t min = 0;
  std::uint32_t median = 0;
  std::uint32_t p95 = 0;
  std::uint32_t max = 0;
};
std::optional<ReplyTimeFigures> FiguresOf(std::vector<std::uint32_t> replyMs);

LineCheckResult CheckLine(const Workbench& bench, const LineCheckRequest& request,
                          OperationObserver& observer);
// The same on the program's link; nothing while an operation runs.
std::optional<LineCheckResult> CheckModuleLine(Program& program, OperationObserver& observer,
                                               const LineCheckRequest& request);

}  // namespace korvel

// Clear Customer Register: after a presence check, the clear command wipes the
// module's customer text.
#include "core/commands.h"
#include "core/messages.h"
#include "core/operation_steps.h"
#include "core/operation_timing.h"
#include "core/operations.h"
#include "link/module_link.h"

namespace korvel {
namespace {

constexpr int kAttempts = 2;

// The presence check, a gap, the clear command; the whole up to twice.
bool ClearModule(Operation& op) {
  return AfterPresenceCheck(op, kAttempts, [&] {
    Pause(op, timing::kClearGap);
    return Asked(op, kClearCommand, SendClear(op.link()));
  });
}

void ClearBody(Operation& op) {
  PumpMessages(op);
  if (ReadyOrRefuse(op)) {
    // Not read back afterwards: the blank form is what a cleared register holds.
    op.Tell(event::Clearing{});
    Conclude(op, ClearModule(op), msg::kClearOk, msg::kClearError);
  }
  Finish(op);
}

}  // namespace

OperationResult ClearCustomer(const Workbench& bench, const OperationRequest& request,
                              OperationObserver& observer) {
  return RunOperation(bench, request, observer, OperationKind::ClearCustomer, ClearBody);
}

}  // namespace korvel

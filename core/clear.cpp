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
  ModuleLink& link = op.program.link();
  return AfterPresenceCheck(op, kAttempts, [&] {
    Pause(op, timing::kClearGap);
    return SendClear(link);
  });
}

void Clear(Operation& op) {
  DisableWindow(op);
  if (ReadyOrRefuse(op)) {
    // Not read back afterwards: the blank form is what a cleared register holds.
    op.Show(InfoPanel::Customer, BlankCustomerText(op.Message(msg::kCustomerLabel)));
    ShowOutcome(op, ClearModule(op), msg::kClearOk, msg::kClearError);
  }
  EnableWindow(op);
}

}  // namespace

void ClearCustomerRegister(Program& program, ModuleView& view) {
  RunOperation(program, view, OperationKind::ClearCustomer, Clear);
}

}  // namespace korvel

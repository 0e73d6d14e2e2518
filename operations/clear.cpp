// Clear Customer Register: after a presence check, the clear command wipes the
// module's customer text.
#include "link/module_link.h"
#include "link/timing.h"
#include "operations/commands.h"
#include "operations/operation_steps.h"
#include "operations/operations.h"
#include "ui/Module.h"

namespace korvel {
namespace {

constexpr int kAttempts = 2;

// The presence check, a gap, the clear command; the whole up to twice.
bool ClearModule(TfrmModule& form) {
  ModuleLink& link = form.program().link();
  return AfterPresenceCheck(form, kAttempts, [&] {
    Pause(form, timing::kClearGapMs);
    return SendClear(link);
  });
}

void Clear(TfrmModule& form) {
  DisableWindow(form);
  if (ReadyOrRefuse(form)) {
    // Not read back afterwards: the blank form is what a cleared register holds.
    form.SetCaption(*form.pnCustomer, BlankCustomerText(form.Message(kCustomerLabelMessage)));
    ShowOutcome(form, ClearModule(form), msg::kClearOk, msg::kClearError);
  }
  EnableWindow(form);
}

}  // namespace

void ClearCustomerRegister(TfrmModule& form) {
  RunOperation(form, Clear);
}

}  // namespace korvel

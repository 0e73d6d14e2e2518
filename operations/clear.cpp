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
  Program& program = form.program();
  ModuleLink& link = program.link();
  ScopedCommPort port(link, program.ToolSettings.ScanCommNo, program.ToolSettings.ScanBaudRate);
  if (!port.IsOpen())
    return false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    PauseBeforeAttempt(form);
    if (!ProbeModule(link))
      continue;
    Pause(form, timing::kClearGapMs);
    if (SendClear(link))
      return true;
  }
  return false;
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

// Read Card: a loop that shows every card the reader reads, until a second click
// on the same button ends it. The window stays enabled meanwhile, so that click
// (and a language button) can reach it from inside the loop's own pumping.
#include <QWidget>
#include <array>

#include "link/module_link.h"
#include "link/timing.h"
#include "operations/commands.h"
#include "operations/operation_steps.h"
#include "operations/operations.h"
#include "ui/Module.h"
#include "ui/cursor.h"
#include "ui/look.h"

namespace korvel {
namespace {

constexpr int kStartAttempts = 2;

// The controls that would start something else, or close the window, while the loop
// holds the port; disabled and enabled in this order.
std::array<QWidget*, 5> OtherControls(TfrmModule& form) {
  return {form.btnScan, form.btnBaudRate, form.btnClear, form.cmbBaudRate, form.btnExit};
}

// The window as the loop wants it from the moment the start attempts are over until
// the loop ends; taken back on every way out, also when something throws.
class LoopControls {
 public:
  explicit LoopControls(TfrmModule& form) : form_(form) {
    form.SetCaption(*form.btnReadCard, form.Message(msg::kCancelReadCard));
    for (QWidget* control : OtherControls(form))
      control->setEnabled(false);
    form.SetWindowEnabled(true);
    SetScreenCursor(ScreenCursor::Default);
  }
  ~LoopControls() {
    form_.program().CardReading = false;
    form_.pnMsg->SetColor(clActiveCaption());
    form_.SetCaption(*form_.btnReadCard, form_.Message(msg::kReadCard));
    for (QWidget* control : OtherControls(form_))
      control->setEnabled(true);
  }
  LoopControls(const LoopControls&) = delete;
  LoopControls& operator=(const LoopControls&) = delete;

 private:
  TfrmModule& form_;
};

// While the loop is ending its other controls are still disabled.
bool LoopEnding(TfrmModule& form) {
  return !form.btnScan->isEnabled();
}

// Any answer to "A00F", whatever its length, starts the loop.
bool StartReader(TfrmModule& form) {
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    PauseBeforeAttempt(form);
    if (PollCardReader(form.program().link())) {
      form.program().CardReading = true;
      return true;
    }
  }
  return false;
}

// One turn: a 17-byte answer shows its card with a red flash; anything else passes.
void ReadOnce(TfrmModule& form) {
  ModuleLink& link = form.program().link();
  form.ProcessMessages();
  PauseBeforeAttempt(form);
  if (!korvel::ReadCard(link))
    return;
  form.pnMsg->SetColor(clRed());
  form.SetCaption(*form.pnMsg, CardIdText(CardId(link.LastReply())));
  form.ProcessMessages();
  Pause(form, timing::kCardFlashMs);
  form.pnMsg->SetColor(clActiveCaption());
  form.ProcessMessages();
}

void ReadCards(TfrmModule& form) {
  Program& program = form.program();
  DisableWindow(form);
  if (ReadyOrRefuse(form)) {
    form.SetCaption(*form.pnMsg, form.Message(msg::kReadCard));
    bool started = false;
    ScopedCommPort port(program.link(), program.ToolSettings.ScanCommNo,
                        program.ToolSettings.ScanBaudRate);
    if (port.IsOpen()) {
      started = StartReader(form);
      {
        LoopControls loop(form);
        while (program.CardReading)
          ReadOnce(form);
      }
      port.Close();
    }
    ShowOutcome(form, started, msg::kReadCardOk, msg::kReadCardError);
  }
  EnableWindow(form);
}

}  // namespace

void ReadCard(TfrmModule& form) {
  // A click that comes while the loop runs, from inside its pumping, only ends it.
  // So does one while it is ending (a double click), rather than start a loop
  // inside the loop.
  if (form.program().CardReading || LoopEnding(form)) {
    form.program().CardReading = false;
    return;
  }
  RunOperation(form, ReadCards);
}

}  // namespace korvel

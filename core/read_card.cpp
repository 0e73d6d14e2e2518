// Read Card: a loop that shows every card the reader reads, until a second click
// on the same button ends it. The window stays enabled meanwhile, so that click
// (and a language button) can reach it from inside the loop's own pumping.
#include "core/commands.h"
#include "core/journal.h"
#include "core/messages.h"
#include "core/operation_steps.h"
#include "core/operation_timing.h"
#include "core/operations.h"
#include "link/module_link.h"
#include "platform/clock.h"

namespace korvel {
namespace {

constexpr int kStartAttempts = 2;

// The window as the loop wants it from the moment the start attempts are over until
// the loop ends; taken back on every way out, also when something throws.
class LoopControls {
 public:
  explicit LoopControls(Operation& op) : op_(op) {
    op.view.SetReadCardCaption(op.Message(msg::kCancelReadCard));
    op.view.SetOtherControlsEnabled(false);
    op.view.SetWindowEnabled(true);
    op.view.SetCursor(ScreenCursor::Default);
  }
  ~LoopControls() {
    op_.program.CardReading = false;
    op_.view.SetCardFlash(false);
    op_.view.SetReadCardCaption(op_.Message(msg::kReadCard));
    op_.view.SetOtherControlsEnabled(true);
  }
  LoopControls(const LoopControls&) = delete;
  LoopControls& operator=(const LoopControls&) = delete;

 private:
  Operation& op_;
};

// Any answer to "A00F", whatever its length, starts the loop.
bool StartReader(Operation& op) {
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (PollCardReader(op.program.link())) {
      op.program.CardReading = true;
      return true;
    }
  }
  return false;
}

// One turn: a 17-byte answer shows its card with a red flash; anything else passes. The card
// goes to the journal at once, so a loop that is killed loses none already read.
void ReadOnce(Operation& op, CardLoopJournal& journal) {
  ModuleLink& link = op.program.link();
  op.view.ProcessMessages();
  PauseBeforeAttempt(op);
  if (!korvel::ReadCard(link))
    return;
  OperationRecord& record = op.record();
  record.lastCard = {CardId(link.LastReply()), LocalTimestamp()};
  ++record.cardCount;
  journal.Card();
  op.view.SetCardFlash(true);
  op.Show(InfoPanel::Message, CardIdText(CardId(link.LastReply())));
  op.view.ProcessMessages();
  Pause(op, timing::kCardFlash);
  op.view.SetCardFlash(false);
  op.view.ProcessMessages();
}

void ReadCards(Operation& op) {
  Program& program = op.program;
  DisableWindow(op);
  if (ReadyOrRefuse(op)) {
    op.Show(InfoPanel::Message, op.Message(msg::kReadCard));
    bool started = false;
    ScopedCommPort port(op, program.ToolSettings.ScanCommNo, program.ToolSettings.ScanBaudRate);
    if (port.IsOpen()) {
      // Aimed at one module, the loop first makes sure it is that one.
      started =
          (!program.RequiredSerial || RequiredModulePresent(op, kStartAttempts)) && StartReader(op);
      CardLoopJournal journal(program);
      if (started)
        journal.Started();
      {
        LoopControls loop(op);
        while (program.CardReading)
          ReadOnce(op, journal);
      }
      port.Close();
    }
    ShowOutcome(op, started && !op.record().lineGone, msg::kReadCardOk, msg::kReadCardError);
  }
  EnableWindow(op);
}

}  // namespace

void ReadCard(Program& program, ModuleView& view) {
  // A click that comes while the loop runs, from inside its pumping, only ends it.
  // So does one while it is ending (a double click), rather than start a loop
  // inside the loop: the loop's other controls are still disabled then.
  if (program.CardReading || !view.OtherControlsEnabled()) {
    program.CardReading = false;
    return;
  }
  RunOperation(program, view, OperationKind::ReadCards, ReadCards);
}

}  // namespace korvel

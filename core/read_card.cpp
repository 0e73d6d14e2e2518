// Read Card: a loop that shows every card the reader reads, until the request's keepReading
// ends it (in the window, a second click on the same button, which reaches it from inside
// the loop's own pumping) or a stop does.
#include "core/commands.h"
#include "core/messages.h"
#include "core/operation_steps.h"
#include "core/operation_timing.h"
#include "core/operations.h"
#include "link/module_link.h"
#include "platform/clock.h"

namespace korvel {
namespace {

constexpr int kStartAttempts = 2;

// The loop's span from the moment the start attempts are over until it ends, told at both
// ends on every way out, also when something throws.
class LoopSpan {
 public:
  LoopSpan(Operation& op, bool reading) : op_(op) {
    op.Tell(event::CardLoopBegan{reading, op.at.setting, op.result.answeredSerial,
                                 op.link().LastDevice()});
  }
  ~LoopSpan() { op_.Tell(event::CardLoopEnded{}); }
  LoopSpan(const LoopSpan&) = delete;
  LoopSpan& operator=(const LoopSpan&) = delete;

 private:
  Operation& op_;
};

// Any answer to "A00F", whatever its length, starts the loop.
bool StartReader(Operation& op) {
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (Asked(op, kReadCardCommand, PollCardReader(op.link())))
      return true;
  }
  return false;
}

// One turn: a 17-byte answer is a card, shown for kCardFlash; anything else passes. Only the
// last card is kept: each is told as it comes (the journal writes it at once, so a loop that
// is killed loses none already read). True when the request ends the loop after this turn.
bool ReadOnce(Operation& op, const CardLoopRequest& request) {
  ModuleLink& link = op.link();
  PumpMessages(op);
  // The turn before found its line taking no more bytes: this one is the last.
  const bool last = request.lineGoneFails && link.LastError() == TransactError::WriteFailed;
  op.result.lineGone = op.result.lineGone || last;
  PauseBeforeAttempt(op);
  if (!Asked(op, kReadCardCommand, korvel::ReadCard(link)))
    return last;
  op.result.lastCard = {CardId(link.LastReply()), LocalTimestamp()};
  ++op.result.cardCount;
  op.Tell(event::Card{op.result.lastCard, op.result.cardCount});
  PumpMessages(op);
  Pause(op, timing::kCardFlash);
  op.Tell(event::CardShown{});
  PumpMessages(op);
  return last;
}

bool KeepReading(const CardLoopRequest& request) {
  return !request.keepReading || request.keepReading();
}

void CardLoopBody(Operation& op, const CardLoopRequest& request) {
  PumpMessages(op);
  if (ReadyOrRefuse(op)) {
    op.Tell(event::CardLoopStarting{});
    bool started = false;
    ScopedCommPort port(op);
    if (port.IsOpen()) {
      // Aimed at one module, the loop first makes sure it is that one.
      started = (!op.request.requiredSerial || RequiredModulePresent(op, kStartAttempts)) &&
                StartReader(op);
      {
        LoopSpan loop(op, started);
        bool last = !started;
        while (!last && KeepReading(request))
          last = ReadOnce(op, request);
      }
      port.Close();
    }
    Conclude(op, started && !op.result.lineGone, msg::kReadCardOk, msg::kReadCardError);
  }
  Finish(op);
}

}  // namespace

OperationResult ReadCards(const Workbench& bench, const CardLoopRequest& request,
                          OperationObserver& observer) {
  return RunOperation(bench, request.common, observer, OperationKind::ReadCards,
                      [&request](Operation& op) { CardLoopBody(op, request); });
}

}  // namespace korvel

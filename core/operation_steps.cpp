#include "core/operation_steps.h"

#include <exception>

#include "core/commands.h"
#include "core/idle_guard.h"
#include "core/journal.h"
#include "core/messages.h"
#include "core/operation_timing.h"

namespace korvel {
namespace {

constexpr char kUnknownError[] = "Unexpected error";

// Raised at a safe point when the face asked for a stop, so the operation unwinds the way
// it ends, its ports closing on the way; RunOperation takes it.
struct StopAtSafePoint {};

}  // namespace

void RestoreIdle(Program& program, ModuleView& view, bool closePort) noexcept {
  try {
    if (closePort && program.link().IsOpen())
      program.link().CloseCommPort();
  } catch (...) {
    // The port's own failure must not keep the window locked.
  }
  try {
    view.SetBusy(0);
    view.SetCursor(ScreenCursor::Default);
  } catch (...) {
    // Nothing more can be done for the window here.
  }
}

namespace {

// The body as one operation: whatever path it leaves by, the port is closed and the window
// idle afterwards. Gives what escaped it, empty when nothing did.
std::string RunGuarded(Program& program, ModuleView& view,
                       const std::function<void(Operation&)>& body) {
  program.OperationStopped = false;
  try {
    // The guard goes before the error shows: the display must not find the port held.
    IdleGuard guard(program, view);
    // Every port this operation opens is looked up in one read of the map.
    const PortMapSnapshot ports(program.portMap());
    Operation op{program, view, {}};
    try {
      StopPoint(op);  // a stop asked for before it began: it does not begin
      body(op);
    } catch (...) {
      op.FinishBackgroundWork();  // a save under way is finished, never cut
      throw;
    }
    op.FinishBackgroundWork();
  } catch (const StopAtSafePoint&) {
    // Not a failure to show: the user asked for it, and the guard has made all idle.
    program.OperationStopped = true;
  } catch (const std::exception& raised) {
    return raised.what();
  } catch (...) {
    return kUnknownError;
  }
  return {};
}

}  // namespace

void RunOperation(Program& program, ModuleView& view, const std::function<void(Operation&)>& body) {
  // A press that arrives while another operation pumps its messages starts nothing.
  if (program.OperationRunning)
    return;
  program.LastOperation = OperationRecord{};
  const std::string error = RunGuarded(program, view, body);
  if (!error.empty())
    view.ShowError(error);
}

void RunOperation(Program& program, ModuleView& view, OperationKind kind,
                  const std::function<void(Operation&)>& body) {
  if (program.OperationRunning)
    return;
  OperationRecord& record = program.LastOperation;
  record = OperationRecord{};
  record.kind = kind;
  record.port = program.ToolSettings.ScanCommNo;
  record.setting = program.ToolSettings.ScanBaudRate;
  program.LastOperation.error = RunGuarded(program, view, body);
  // After the wire work and before an error display that waits for the user.
  JournalOperation(program);
  if (!program.LastOperation.error.empty())
    view.ShowError(program.LastOperation.error);
}

bool AfterPresenceCheck(Operation& op, int attempts, const std::function<bool()>& command) {
  Program& program = op.program;
  ScopedCommPort port(op, program.ToolSettings.ScanCommNo, program.ToolSettings.ScanBaudRate);
  if (!port.IsOpen())
    return false;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (!ProbeModule(program.link()))
      continue;
    if (!RequiredModuleAnswered(op))
      return false;
    if (command())
      return true;
  }
  return false;
}

bool RequiredModuleAnswered(Operation& op) {
  Program& program = op.program;
  program.AnsweredSerial = SerialNumber(program.link().LastReply());
  op.record().answered = true;
  return program.AnsweredRequiredSerial();
}

bool RequiredModulePresent(Operation& op, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (ProbeModule(op.program.link()))
      return RequiredModuleAnswered(op);
  }
  return false;
}

void PauseBeforeAttempt(Operation& op) {
  Pause(op, timing::kAttemptPause);
}

// Work started beside the operation has this pause to finish in; whatever follows the
// pause may rely on it being done.
void Pause(Operation& op, std::chrono::milliseconds duration) {
  op.program.clock().Sleep(static_cast<std::uint32_t>(duration.count()));
  op.FinishBackgroundWork();
  StopPoint(op);  // the transaction before is over and the next not begun
}

void StopPoint(Operation& op) {
  if (op.program.StopRequested && op.program.StopRequested())
    throw StopAtSafePoint{};
}

std::string PortNumberText(std::int32_t n) {
  return " : #" + std::to_string(n);
}

void DisableWindow(Operation& op) {
  op.view.SetCursor(ScreenCursor::Hourglass);
  op.view.SetWindowEnabled(false);
  op.view.ProcessMessages();
}

void EnableWindow(Operation& op) {
  op.view.SetWindowEnabled(true);
  op.view.SetCursor(ScreenCursor::Default);
}

void SignalOutcome(Program& program, ModuleView& view, Outcome outcome) {
  const bool success = outcome == Outcome::Success;
  // The tone blocks the loop; the lamp shows first so it is seen while the tone sounds.
  view.ShowLamp(outcome);
  program.tone().Beep(success ? timing::kSuccessTone : timing::kFailureTone, timing::kOutcomeTone);
}

bool ReadyOrRefuse(Operation& op) {
  if (op.program.ModuleReady)
    return true;
  op.Show(InfoPanel::Message, op.Message(msg::kStartScanModule));
  Conclude(op, false, msg::kStartScanModule);
  return false;
}

void ShowOutcome(Operation& op, bool success, int successRow, int failureRow) {
  const int row = success ? successRow : failureRow;
  op.Show(InfoPanel::Message, op.Message(row));
  Conclude(op, success, row);
}

void Conclude(Operation& op, bool success, int row, const std::string& suffix) {
  // A failure while a stop was asked for may be the stop's own doing (a reply that a device
  // server's port no longer took once the stop came): it ends as the stop does.
  if (!success)
    StopPoint(op);
  op.record().success = success;
  op.record().messageRow = row;
  op.record().messageSuffix = suffix;
  SignalOutcome(op.program, op.view, success ? Outcome::Success : Outcome::Failure);
}

}  // namespace korvel

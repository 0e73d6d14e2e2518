/*
 * Common steps for operations that work on the module's port. RunOperation wraps a whole body and
 * turns whatever it throws into one displayed message; the other steps run inside that body. A
 * body disables the window, asks ReadyOrRefuse, talks to the module through AfterPresenceCheck,
 * reports with ShowOutcome and enables the window again.
 */
#include "operations/operation_steps.h"

#include <QCoreApplication>
#include <exception>

#include "link/timing.h"
#include "operations/commands.h"
#include "ui/Module.h"
#include "ui/application.h"
#include "ui/cursor.h"
#include "ui/idle_guard.h"

namespace korvel {
namespace {

constexpr char kUnknownError[] = "Unexpected error";

void ShowError(const std::string& message) noexcept {
  // The cast gives null when no KorvelApplication exists; the message is then dropped.
  if (auto* app = qobject_cast<KorvelApplication*>(QCoreApplication::instance()))
    app->ShowException(message);
}

}  // namespace

void RunOperation(TfrmModule& form, void (*body)(TfrmModule&)) {
  // A press that arrives while another operation pumps its messages starts nothing.
  if (form.OperationRunning())
    return;
  // Declared outside the try because unwinding destroys the guard before a handler fills this
  // text.
  std::string error;
  try {
    // The guard goes before the error shows: the box must not find the port held.
    IdleGuard guard(form);
    body(form);
    return;
  } catch (const std::exception& raised) {
    error = raised.what();
  } catch (...) {
    error = kUnknownError;
  }
  ShowError(error);
}

bool AfterPresenceCheck(TfrmModule& form, int attempts, const std::function<bool()>& command) {
  Program& program = form.program();
  // One opening serves all attempts; the destructor closes the port on every return.
  ScopedCommPort port(program.link(), program.ToolSettings.ScanCommNo,
                      program.ToolSettings.ScanBaudRate);
  if (!port.IsOpen())
    return false;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    PauseBeforeAttempt(form);
    // The command runs only after a passed probe, and its failure repeats pause and probe too:
    // with attempts = 2, at most two probes and two commands.
    if (ProbeModule(program.link()) && command())
      return true;
  }
  return false;
}

void PauseBeforeAttempt(TfrmModule& form) {
  Pause(form, timing::kAttemptPauseMs);
}

void Pause(TfrmModule& form, std::uint32_t milliseconds) {
  form.program().clock().Sleep(milliseconds);
}

std::string PortNumberText(std::int32_t n) {
  return " : #" + std::to_string(n);
}

void DisableWindow(TfrmModule& form) {
  SetScreenCursor(ScreenCursor::Hourglass);
  form.SetWindowEnabled(false);
  form.ProcessMessages();
}

void EnableWindow(TfrmModule& form) {
  form.SetWindowEnabled(true);
  SetScreenCursor(ScreenCursor::Default);
}

bool ReadyOrRefuse(TfrmModule& form) {
  if (form.program().ModuleReady)
    return true;
  form.SetCaption(*form.pnMsg, form.Message(msg::kStartScanModule));
  form.SignalOutcome(Outcome::Failure);
  return false;
}

void ShowOutcome(TfrmModule& form, bool success, int successRow, int failureRow) {
  form.SetCaption(*form.pnMsg, form.Message(success ? successRow : failureRow));
  form.SignalOutcome(success ? Outcome::Success : Outcome::Failure);
}

}  // namespace korvel

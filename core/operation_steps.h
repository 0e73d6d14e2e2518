// Steps the four operations share: running one safely, the attempt pause, the
// port held for one stretch of work, the refusal before a scan, the outcome and
// the window disabled without the blinking lamp.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "core/module_view.h"
#include "core/program.h"
#include "link/module_link.h"

namespace korvel {

// What an operation works with: the program-wide state and the window.
struct Operation {
  Program& program;
  ModuleView& view;
  // Work the operation started beside itself, the scan settings' save with its fsync: it
  // runs during the next pause and is waited for at that pause's end, or at the operation's
  // end when no pause comes; its result then goes to the Program.
  std::future<SettingsResult> background;

  void FinishBackgroundWork() {
    if (background.valid())
      program.NoteSave(background.get());
  }

  // Message `row` in the current language.
  const std::string& Message(int row) const { return program.Message(row); }
  // What this operation did so far, for the journal.
  OperationRecord& record() const { return program.LastOperation; }
  void Show(InfoPanel panel, const std::string& bytes) const { view.ShowText(panel, bytes); }
};

// Runs `body` as one operation, unless one is running already. Whatever path it
// leaves by, the port it opened is closed and the window idle afterwards; an
// exception stops here and goes to the view's error display. A stop the face asked for
// (Program::StopRequested) ends it at a safe point and sets Program::OperationStopped.
void RunOperation(Program& program, ModuleView& view, const std::function<void(Operation&)>& body);
// The same for one of the four operations: its record starts afresh, and once it is over (the
// port closed, the window idle) it goes to the journal.
void RunOperation(Program& program, ModuleView& view, OperationKind kind,
                  const std::function<void(Operation&)>& body);

// A safe point, between transactions: the operation ends here when the face asks it to.
void StopPoint(Operation& op);

// The pause that opens every attempt. Each pause ends at a safe point.
void PauseBeforeAttempt(Operation& op);
void Pause(Operation& op, std::chrono::milliseconds duration);

// " : #" and the port number, as the scan texts end.
std::string PortNumberText(std::int32_t n);

// Hourglass, window disabled through its Enabled alone (the lamp keeps its colour), pump.
void DisableWindow(Operation& op);
// Window enabled, default cursor.
void EnableWindow(Operation& op);

// The lamp and the tone of `outcome`; returns once the tone has sounded.
void SignalOutcome(Program& program, ModuleView& view, Outcome outcome);

// Gives true when a scan has made the module ready; otherwise refuses with message 1,
// the red lamp and the low tone, the port untouched.
bool ReadyOrRefuse(Operation& op);

// Shows message `row` in pnMsg and gives the lamp and tone of `success`.
void ShowOutcome(Operation& op, bool success, int successRow, int failureRow);
// The lamp and tone of `success`, message `row` being the one shown with them, followed by
// `suffix` where the shown text goes on (a scan's port). A failure while a stop is asked for
// ends at that stop instead.
void Conclude(Operation& op, bool success, int row, const std::string& suffix = {});

// On the module's port at its present setting, up to `attempts` times: the attempt
// pause, the presence check "S01" (15 bytes) and, when it passes, `command`. True at the
// first answered command; false also when the port does not open, and at once when the
// module that answered is not the required one.
bool AfterPresenceCheck(Operation& op, int attempts, const std::function<bool()>& command);

// After a presence check that passed: keeps the serial number of the "S01" reply just read
// in Program::AnsweredSerial; true unless Program::RequiredSerial names another module, and
// then the operation must send nothing more.
bool RequiredModuleAnswered(Operation& op);

// On the open port, up to `attempts` times: the attempt pause and the presence check.
// True when a module answered and it is the required one.
bool RequiredModulePresent(Operation& op, int attempts);

// The port, open from construction to Close or destruction; closed only when this
// object opened it. An open that failed while a stop was asked for ends the operation there:
// the stop may have cut it short (a device server's connect or answers), and a port that did
// not open is then no port without a module.
class ScopedCommPort {
 public:
  ScopedCommPort(Operation& op, std::int32_t n, const std::string& setting)
      : link_(op.program.link()), open_(link_.OpenCommPort(n, setting.c_str())) {
    if (!open_)
      StopPoint(op);
  }
  ~ScopedCommPort() { Close(); }
  ScopedCommPort(const ScopedCommPort&) = delete;
  ScopedCommPort& operator=(const ScopedCommPort&) = delete;

  bool IsOpen() const { return open_; }
  void Close() {
    if (open_)
      link_.CloseCommPort();
    open_ = false;
  }

 private:
  ModuleLink& link_;
  bool open_;
};

}  // namespace korvel

// Steps the operations share: running one safely, the attempt pause, the port held for one
// stretch of work, the refusal before a module is known, the presence check and the outcome.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "core/operations.h"
#include "core/port_finding.h"
#include "link/module_link.h"

namespace korvel {

// One operation under way: its workbench, request and observer, what it did so far, and
// where it works now (the port it opened last and the line setting there).
struct Operation {
  const Workbench& bench;
  const OperationRequest& request;
  OperationObserver& observer;
  OperationResult result;
  ModulePlace at;
  // Work the operation started beside itself, the scan settings' save with its fsync: it
  // runs during the next pause and is waited for at that pause's end, or at the operation's
  // end when no pause comes.
  std::future<SettingsResult> background;
  // What each port showed so far.
  FindingsLog findings;

  ModuleLink& link() const { return bench.link; }
  // Tells the observer, of the port the operation works at.
  void Tell(EventWhat what) const { observer.OnEvent({at.port, std::move(what)}); }
  void FinishBackgroundWork();
};

// Runs `body` as one operation of `kind`: the body begins unless a stop was asked for
// before; whatever path it leaves by, the port it opened is closed and Released told; an
// exception stops here and becomes the result's error; a stop the request asked for ends it
// at a safe point. Ended, with the result, is told last.
OperationResult RunOperation(const Workbench& bench, const OperationRequest& request,
                             OperationObserver& observer, std::optional<OperationKind> kind,
                             const std::function<void(Operation&)>& body);

// A safe point, between transactions: the operation ends here when the request asks it to.
void StopPoint(Operation& op);

// The pause that opens every attempt. Each pause ends at a safe point.
void PauseBeforeAttempt(Operation& op);
void Pause(Operation& op, std::chrono::milliseconds duration);

// Lets the face handle what waits for it, once (the window's messages): the link's pump.
void PumpMessages(Operation& op);

// Tells the transaction of `command` just made, and gives whether its reply was accepted.
bool Asked(Operation& op, const std::string& command, bool accepted);

// The operation's own work is over: tells Finished.
void Finish(Operation& op);

// Gives true when a scan has made the module ready; otherwise refuses with message 1, the
// red lamp and the low tone, the port untouched.
bool ReadyOrRefuse(Operation& op);

// The outcome of `success`, message `row` with it: told, then the tone, which returns once
// it has sounded. `announced`: the operation said the message already, followed by `suffix`
// where the shown text goes on (a scan's port). A failure while a stop is asked for ends at
// that stop instead: the stop may have cut short what failed (a reply that a device server's
// port no longer took once the stop came).
void Conclude(Operation& op, bool success, int row, bool announced = false,
              const std::string& suffix = {});
// The same with message `successRow` or `failureRow`.
void Conclude(Operation& op, bool success, int successRow, int failureRow);

// The outcome tone: high for success, low for failure; returns once it has sounded.
void BeepOutcome(Tone& tone, bool success);

// On the module's port at its present setting, up to `attempts` times: the attempt
// pause, the presence check "S01" (15 bytes) and, when it passes, `command`. True at the
// first answered command; false also when the port does not open, and at once when the
// module that answered is not the required one.
bool AfterPresenceCheck(Operation& op, int attempts, const std::function<bool()>& command);

// After a presence check that passed, where the operation is: tells ModuleAnswered with the
// serial number of the "S01" reply just read and keeps it; true unless the request requires
// another module, and then the operation must send nothing more.
bool RequiredModuleAnswered(Operation& op);

// On the open port, up to `attempts` times: the attempt pause and the presence check.
// True when a module answered and it is the required one.
bool RequiredModulePresent(Operation& op, int attempts);

// The port where the operation is, open from construction to Close or destruction; closed
// only when this object opened it. A port that does not open is told (PortNotOpened); when a
// stop was asked for meanwhile, the operation ends there instead: the stop may have cut the
// open short (a device server's connect or answers), and the port is then no port without a
// module.
class ScopedCommPort {
 public:
  explicit ScopedCommPort(Operation& op);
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

#include "core/operation_steps.h"

#include <exception>
#include <optional>

#include "core/commands.h"
#include "core/idle_guard.h"
#include "core/messages.h"
#include "core/operation_timing.h"
#include "platform/port_map.h"

namespace korvel {
namespace {

constexpr char kUnknownError[] = "Unexpected error";

// Raised at a safe point when the request asks for a stop, so the operation unwinds the way
// it ends, its ports closing on the way; RunOperation takes it.
struct StopAtSafePoint {};

}  // namespace

void RestoreIdle(ModuleLink& link, OperationObserver& observer, std::int32_t port,
                 bool closePort) noexcept {
  try {
    if (closePort && link.IsOpen())
      link.CloseCommPort();
  } catch (...) {
    // The port's own failure must not keep the face busy.
  }
  try {
    observer.OnEvent({port, event::Released{}});
  } catch (...) {
    // Nothing more can be done for the face here.
  }
}

void Operation::FinishBackgroundWork() {
  if (!background.valid())
    return;
  result.save = background.get();
  Tell(event::Saved{*result.save});
}

namespace {

// The body as one operation: whatever path it leaves by, the port is closed and Released
// told. Gives what escaped it, empty when nothing did.
std::string RunGuarded(Operation& op, const std::function<void(Operation&)>& body) {
  try {
    // The guard goes before the error is told: no face may find the port held.
    IdleGuard guard(op.bench, op.observer, &op.at.port);
    // Every port this operation opens is looked up in one read of the map.
    const PortMapSnapshot ports(op.bench.link.ports());
    try {
      StopPoint(op);  // a stop asked for before it began: it does not begin
      op.Tell(event::Began{op.result.kind});
      body(op);
    } catch (...) {
      op.FinishBackgroundWork();  // a save under way is finished, never cut
      throw;
    }
    op.FinishBackgroundWork();
  } catch (const StopAtSafePoint&) {
    // Not a failure to show: the face asked for it, and the guard has made all idle.
    op.result.stopped = true;
  } catch (const std::exception& raised) {
    return raised.what();
  } catch (...) {
    return kUnknownError;
  }
  return {};
}

}  // namespace

OperationResult RunOperation(const Workbench& bench, const OperationRequest& request,
                             OperationObserver& observer, std::optional<OperationKind> kind,
                             const std::function<void(Operation&)>& body) {
  Operation op{bench, request, observer, {}, request.module, {}, {}};
  op.result.kind = kind;
  op.result.module = request.module;
  op.result.answeredSerial = request.knownSerial;
  op.result.error = RunGuarded(op, body);
  op.result.device = bench.link.LastDevice();
  op.result.findings = op.findings.findings();
  op.Tell(event::Ended{op.result});
  return std::move(op.result);
}

bool AfterPresenceCheck(Operation& op, int attempts, const std::function<bool()>& command) {
  ScopedCommPort port(op);
  if (!port.IsOpen())
    return false;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (!Asked(op, kProbeCommand, ProbeModule(op.link())))
      continue;
    if (!RequiredModuleAnswered(op))
      return false;
    if (command())
      return true;
  }
  return false;
}

bool RequiredModuleAnswered(Operation& op) {
  OperationResult& result = op.result;
  result.answered = true;
  result.answeredSerial = SerialNumber(op.link().LastReply());
  result.module = op.at;
  op.Tell(event::ModuleAnswered{op.at.setting, op.at.settingNo, result.answeredSerial});
  return IsRequiredSerial(op.request.requiredSerial, result.answeredSerial);
}

bool RequiredModulePresent(Operation& op, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (Asked(op, kProbeCommand, ProbeModule(op.link())))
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
  op.bench.clock.Sleep(static_cast<std::uint32_t>(duration.count()));
  op.FinishBackgroundWork();
  StopPoint(op);  // the transaction before is over and the next not begun
}

void StopPoint(Operation& op) {
  if (op.request.stopRequested && op.request.stopRequested())
    throw StopAtSafePoint{};
}

void PumpMessages(Operation& op) {
  op.link().PumpMessages();
}

bool Asked(Operation& op, const std::string& command, bool accepted) {
  const LineHeard& heard = op.link().LastHeard();
  // Only the presence check says what a port is; the commands after it find it known.
  if (command == kProbeCommand)
    op.findings.Checked(op.at.port, op.at.setting, heard, accepted, kProbeReplyLength);
  op.Tell(event::Attempt{command, accepted, op.link().LastError(), heard});
  return accepted;
}

void Finish(Operation& op) {
  op.Tell(event::Finished{op.result.kind});
}

void BeepOutcome(Tone& tone, bool success) {
  tone.Beep(success ? timing::kSuccessTone : timing::kFailureTone, timing::kOutcomeTone);
}

bool ReadyOrRefuse(Operation& op) {
  if (op.request.ready)
    return true;
  Conclude(op, false, msg::kStartScanModule);
  return false;
}

void Conclude(Operation& op, bool success, int row, bool announced, const std::string& suffix) {
  if (!success)
    StopPoint(op);
  op.result.success = success;
  op.result.messageRow = row;
  op.result.messageSuffix = suffix;
  op.Tell(event::PortsChecked{op.findings.findings()});
  // The face shows the outcome first, so it is seen while the tone blocks.
  op.Tell(event::Concluded{success, row, announced});
  BeepOutcome(op.bench.tone, success);
}

void Conclude(Operation& op, bool success, int successRow, int failureRow) {
  Conclude(op, success, success ? successRow : failureRow);
}

ScopedCommPort::ScopedCommPort(Operation& op)
    : link_(op.link()), open_(link_.OpenCommPort(op.at.port, op.at.setting.c_str())) {
  if (open_) {
    op.findings.Opened(op.at.port, link_.LastDevice());
    return;
  }
  StopPoint(op);
  const std::optional<PortError>& error = link_.LastOpenError();
  op.findings.NotOpened(op.at.port, link_.LastDevice(), error ? *error : PortError{});
  op.Tell(event::PortNotOpened{op.at.setting, error});
}

}  // namespace korvel

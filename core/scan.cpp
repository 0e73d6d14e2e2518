// Scan Module: the remembered port first, then the sweep over COM1-COM16 and the
// twelve line settings, then serial number, version and customer text.
#include <future>
#include <system_error>

#include "core/commands.h"
#include "core/messages.h"
#include "core/operation_steps.h"
#include "core/operation_texts.h"
#include "core/operations.h"
#include "core/settings.h"
#include "link/module_link.h"

namespace korvel {
namespace {

constexpr int kRememberedAttempts = 3;
constexpr int kSweepAttempts = 2;
constexpr int kInformationAttempts = 2;

// Up to `attempts` probes on the open port; true at the first 15-byte answer.
bool Probe(Operation& op, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (Asked(op, kProbeCommand, ProbeModule(op.link())))
      return true;
  }
  return false;
}

// The port and setting a module answered at last time. Found here, nothing is saved.
bool ProbeRememberedPort(Operation& op) {
  op.Tell(event::SettingTried{LineSettingIndex(op.at.settingNo), op.at.setting});
  ScopedCommPort port(op);
  if (!port.IsOpen())
    return false;
  op.Tell(event::Probing{});
  return Probe(op, kRememberedAttempts);
}

// Where the module answered is saved at once. The save (a disk's fsync) runs beside the
// scan, inside the pause before "V01", which waits for it to end.
void RememberModule(Operation& op) {
  ToolSettings found;
  found.ScanCommNo = op.at.port;
  found.ScanBaudRate = op.at.setting;
  found.ScanBaudRateNo = op.at.settingNo;
  auto save = [file = op.bench.registryFile, found] { return SaveScanSettings(file, found); };
  try {
    op.background = std::async(std::launch::async, save);
  } catch (const std::system_error&) {
    // No thread to be had: save here, as the scan always could.
    op.result.save = save();
    op.Tell(event::Saved{*op.result.save});
  }
}

// The settings of port n in index order, or only the module's own while the lock box is
// checked; a port that does not open is left at once.
bool SweepPort(Operation& op, std::int32_t n, const ScanRequest& request) {
  const std::int32_t own = LineSettingIndex(request.common.module.settingNo);
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(LineSettingTable.size()); ++i) {
    StopPoint(op);  // between ports and settings, where a port that does not open has no pause
    const std::int32_t index = request.locked ? own : i;
    op.at = {n, LineSettingTable[static_cast<std::size_t>(index)], index};
    op.Tell(event::SettingTried{index, op.at.setting});
    ScopedCommPort port(op);
    if (!port.IsOpen())
      return false;
    op.Tell(event::Probing{});
    if (Probe(op, kSweepAttempts)) {
      if (request.reach.remember)
        RememberModule(op);
      return true;
    }
    if (request.locked)
      return false;
  }
  return false;
}

bool Sweep(Operation& op, const ScanRequest& request) {
  for (std::int32_t n = request.reach.first; n <= request.reach.last; ++n) {
    if (SweepPort(op, n, request))
      return true;
  }
  return false;
}

// "V01" up to twice; once answered, "G06" at once and never again.
bool ReadModuleInformation(Operation& op) {
  ScopedCommPort port(op);
  if (!port.IsOpen())
    return false;
  for (int attempt = 0; attempt < kInformationAttempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (!Asked(op, kVersionCommand, RequestVersion(op.link())))
      continue;
    op.result.version = VersionText(op.link().LastReply());
    op.Tell(event::VersionRead{op.result.version});
    PumpMessages(op);
    if (!Asked(op, kCustomerCommand, RequestCustomer(op.link())))
      return false;
    op.result.customer = CustomerText(op.link().LastReply());
    op.Tell(event::CustomerRead{op.result.customer});
    op.Tell(event::ModuleInformed{op.link().LastDevice()});
    return true;
  }
  return false;
}

// The module answered: its serial number, then the rest read.
void InformAboutModule(Operation& op) {
  // LastReply still holds the accepted "S01" reply.
  op.result.serial = SerialNumber(op.link().LastReply());
  op.Tell(event::SerialRead{op.at.settingNo, op.result.serial});
  const bool informed = ReadModuleInformation(op);
  if (!informed) {
    op.findings.Incomplete(op.at.port);
    op.Tell(event::InformationMissing{op.link().LastDevice()});
  }
  op.Tell(event::Busy{false});
  Conclude(op, informed, informed ? msg::kModuleInfoOk : msg::kModuleInfoError, true,
           ScanPortSuffix(op.at.port, op.link().LastDevice()));
}

void ReportModuleNotFound(Operation& op) {
  op.Tell(event::Busy{false});
  op.Tell(event::ModuleNotFound{});
  Conclude(op, false, msg::kModuleNotFind, true);
}

void ScanBody(Operation& op, const ScanRequest& request) {
  PumpMessages(op);
  op.Tell(event::Busy{true});
  op.Tell(event::ScanStarted{request.reach.first, request.reach.last});
  PumpMessages(op);
  const bool found =
      (request.reach.remembered && request.common.module.port > 0 && ProbeRememberedPort(op)) ||
      Sweep(op, request);
  op.result.found = found && RequiredModuleAnswered(op);
  if (op.result.found)
    InformAboutModule(op);
  else
    ReportModuleNotFound(op);
  Finish(op);
}

}  // namespace

OperationResult Scan(const Workbench& bench, const ScanRequest& request,
                     OperationObserver& observer) {
  return RunOperation(bench, request.common, observer, OperationKind::Scan,
                      [&request](Operation& op) { ScanBody(op, request); });
}

OperationResult Locate(const Workbench& bench, const ScanRequest& request,
                       OperationObserver& observer) {
  return RunOperation(bench, request.common, observer, std::nullopt, [&request](Operation& op) {
    op.result.found = Sweep(op, request) && RequiredModuleAnswered(op);
  });
}

}  // namespace korvel

// Scan Module: the remembered port first, then the sweep over COM1-COM16 and the
// twelve line settings, then serial number, version and customer text.
#include <future>
#include <system_error>

#include "core/commands.h"
#include "core/messages.h"
#include "core/operation_steps.h"
#include "core/operations.h"
#include "core/settings.h"
#include "link/module_link.h"
#include "platform/port_id.h"
#include "platform/port_map.h"

namespace korvel {
namespace {

constexpr int kRememberedAttempts = 3;
constexpr int kSweepAttempts = 2;
constexpr int kInformationAttempts = 2;

// " (COM:1-16)....": the ports a sweep tries; without a sweep, the remembered port.
std::string ScanRangeText(const ScanReach& reach, std::int32_t remembered) {
  if (reach.first > reach.last)
    return " (COM:" + std::to_string(remembered) + ")....";
  return " (COM:" + std::to_string(reach.first) + "-" + std::to_string(reach.last) + ")....";
}

// Up to `attempts` probes on the open port; true at the first 15-byte answer.
bool Probe(Operation& op, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (ProbeModule(op.program.link()))
      return true;
  }
  return false;
}

void ShowScanningPort(Operation& op, std::int32_t n) {
  op.Show(InfoPanel::Message, op.Message(msg::kScanCom) + PortNumberText(n));
}

// The port and setting a module answered at last time. Found here, nothing is saved.
bool ProbeRememberedPort(Operation& op) {
  const ToolSettings& settings = op.program.ToolSettings;
  op.view.SetListIndex(LineSettingIndex(settings.ScanBaudRateNo));
  ScopedCommPort port(op, settings.ScanCommNo, settings.ScanBaudRate);
  if (!port.IsOpen())
    return false;
  ShowScanningPort(op, settings.ScanCommNo);
  return Probe(op, kRememberedAttempts);
}

// Port n and setting `index` become the scan settings for the rest of this run.
void UseModuleAt(Operation& op, std::int32_t n, std::int32_t index) {
  ToolSettings& settings = op.program.ToolSettings;
  settings.ScanCommNo = n;
  settings.ScanBaudRate = LineSettingTable[static_cast<std::size_t>(index)];
  settings.ScanBaudRateNo = index;
}

// The same, saved at once. The save (a disk's fsync) runs beside the scan, inside the
// pause before "V01", which waits for it to end.
void RememberModule(Operation& op, std::int32_t n, std::int32_t index) {
  UseModuleAt(op, n, index);
  auto save = [file = op.program.registryFile(), settings = op.program.ToolSettings] {
    return SaveScanSettings(file, settings);
  };
  try {
    op.background = std::async(std::launch::async, save);
  } catch (const std::system_error&) {
    op.program.NoteSave(save());  // no thread to be had: save here, as the scan always could
  }
}

// The settings of port n in index order, or only the remembered one while the lock
// box is checked; a port that does not open is left at once.
bool SweepPort(Operation& op, std::int32_t n, bool remember) {
  const bool locked = op.view.LockChecked();
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(LineSettingTable.size()); ++i) {
    StopPoint(op);  // between ports and settings, where a port that does not open has no pause
    const std::int32_t index =
        locked ? LineSettingIndex(op.program.ToolSettings.ScanBaudRateNo) : i;
    op.view.SetListIndex(index);
    ScopedCommPort port(op, n, LineSettingTable[static_cast<std::size_t>(index)]);
    if (!port.IsOpen())
      return false;
    ShowScanningPort(op, n);
    if (Probe(op, kSweepAttempts)) {
      if (remember)
        RememberModule(op, n, index);
      else
        UseModuleAt(op, n, index);
      return true;
    }
    if (locked)
      return false;
  }
  return false;
}

bool Sweep(Operation& op, const ScanReach& reach) {
  for (std::int32_t n = reach.first; n <= reach.last; ++n) {
    if (SweepPort(op, n, reach.remember))
      return true;
  }
  return false;
}

// What follows message 19 or 20: " : #3)"; a device no COM number maps (korvel-cli --device)
// is named by itself, never as "#0".
std::string PortSuffix(const Program& program) {
  const std::int32_t n = program.ToolSettings.ScanCommNo;
  const std::string& device = program.link().LastDevice();
  return (n == PortId::kNoNumber && !device.empty() ? " : " + device : PortNumberText(n)) + ")";
}

// "V01" up to twice; once answered, "G06" at once and never again.
bool ReadModuleInformation(Operation& op) {
  Program& program = op.program;
  ModuleLink& link = program.link();
  const std::int32_t n = program.ToolSettings.ScanCommNo;
  ScopedCommPort port(op, n, program.ToolSettings.ScanBaudRate);
  if (!port.IsOpen())
    return false;
  for (int attempt = 0; attempt < kInformationAttempts; ++attempt) {
    PauseBeforeAttempt(op);
    if (!RequestVersion(link))
      continue;
    program.ModuleVersion = VersionText(link.LastReply());
    op.Show(InfoPanel::Version, FieldText(op.Message(msg::kVersionLabel), program.ModuleVersion));
    op.view.ProcessMessages();
    if (!RequestCustomer(link))
      return false;
    program.ModuleCustomer = CustomerText(link.LastReply());
    op.Show(InfoPanel::Customer,
            FieldText(op.Message(msg::kCustomerLabel), program.ModuleCustomer));
    op.Show(InfoPanel::Message, op.Message(msg::kModuleInfoOk) + PortSuffix(program));
    program.ModuleReady = true;
    return true;
  }
  return false;
}

// The module answered: show its serial number, then read and show the rest.
void InformAboutModule(Operation& op) {
  Program& program = op.program;
  op.view.SetListIndex(LineSettingIndex(program.ToolSettings.ScanBaudRateNo));
  // LastReply still holds the accepted "S01" reply.
  program.ModuleSerial = SerialNumber(program.link().LastReply());
  op.Show(InfoPanel::Serial, FieldText(op.Message(msg::kSerialLabel), program.ModuleSerial));
  if (ReadModuleInformation(op)) {
    op.view.SetBusy(0);
    Conclude(op, true, msg::kModuleInfoOk, PortSuffix(program));
    return;
  }
  op.Show(InfoPanel::Message, op.Message(msg::kModuleInfoError) + PortSuffix(program));
  op.view.SetBusy(0);
  Conclude(op, false, msg::kModuleInfoError, PortSuffix(program));
}

void ReportModuleNotFound(Operation& op) {
  op.view.SetBusy(0);
  op.view.SetListIndex(kDefaultLineSettingIndex);
  op.Show(InfoPanel::Message, op.Message(msg::kModuleNotFind));
  Conclude(op, false, msg::kModuleNotFind);
}

void Scan(Operation& op, const ScanReach& reach) {
  Program& program = op.program;
  op.view.SetCursor(ScreenCursor::Hourglass);
  op.view.ProcessMessages();
  op.view.SetBusy(1);
  op.Show(InfoPanel::Message,
          op.Message(msg::kScanModule) + ScanRangeText(reach, program.ToolSettings.ScanCommNo));
  op.Show(InfoPanel::Serial, BlankSerialText(op.Message(msg::kSerialLabel)));
  op.Show(InfoPanel::Version, BlankVersionText(op.Message(msg::kVersionLabel)));
  op.Show(InfoPanel::Customer, BlankCustomerText(op.Message(msg::kCustomerLabel)));
  op.view.ProcessMessages();
  program.ModuleReady = false;
  const bool found =
      (reach.remembered && program.ToolSettings.ScanCommNo > 0 && ProbeRememberedPort(op)) ||
      Sweep(op, reach);
  if (found && RequiredModuleAnswered(op))
    InformAboutModule(op);
  else
    ReportModuleNotFound(op);
  op.view.SetCursor(ScreenCursor::Default);
}

}  // namespace

void ScanModule(Program& program, ModuleView& view) {
  ScanModule(program, view, kFullScan);
}

void ScanModule(Program& program, ModuleView& view, ScanReach reach) {
  RunOperation(program, view, OperationKind::Scan, [&reach](Operation& op) { Scan(op, reach); });
}

bool LocateModule(Program& program, ModuleView& view, std::int32_t n) {
  bool found = false;
  RunOperation(program, view, [&](Operation& op) {
    program.ModuleReady = false;
    found = SweepPort(op, n, false) && RequiredModuleAnswered(op);
    program.ModuleReady = found;
  });
  return found;
}

}  // namespace korvel

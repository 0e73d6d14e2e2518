// Scan Module: the remembered port first, then the sweep over COM1-COM16 and the
// twelve line settings, then serial number, version and customer text.
#include "link/module_link.h"
#include "operations/commands.h"
#include "operations/operation_steps.h"
#include "operations/operations.h"
#include "ui/Module.h"
#include "ui/cursor.h"
#include "ui/settings.h"

namespace korvel {
namespace {

constexpr std::int32_t kFirstPort = 1;
constexpr std::int32_t kLastPort = 16;
constexpr int kRememberedAttempts = 3;
constexpr int kSweepAttempts = 2;
constexpr int kInformationAttempts = 2;
constexpr char kScanRange[] = " (COM:1-16)....";

// Up to `attempts` probes on the open port; true at the first 15-byte answer.
bool Probe(TfrmModule& form, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    PauseBeforeAttempt(form);
    if (ProbeModule(form.program().link()))
      return true;
  }
  return false;
}

void ShowScanningPort(TfrmModule& form, std::int32_t n) {
  form.SetCaption(*form.pnMsg, form.Message(msg::kScanCom) + PortNumberText(n));
}

// The port and setting a module answered at last time. Found here, nothing is saved.
bool ProbeRememberedPort(TfrmModule& form) {
  const ToolSettings& settings = form.program().ToolSettings;
  form.cmbBaudRate->setCurrentIndex(LineSettingIndex(settings.ScanBaudRateNo));
  ScopedCommPort port(form.program().link(), settings.ScanCommNo, settings.ScanBaudRate);
  if (!port.IsOpen())
    return false;
  ShowScanningPort(form, settings.ScanCommNo);
  return Probe(form, kRememberedAttempts);
}

// Port n and setting `index` become the scan settings, saved at once.
void RememberModule(TfrmModule& form, std::int32_t n, std::int32_t index) {
  ToolSettings& settings = form.program().ToolSettings;
  settings.ScanCommNo = n;
  settings.ScanBaudRate = LineSettingTable[static_cast<std::size_t>(index)];
  settings.ScanBaudRateNo = index;
  form.SaveScanSettings();
}

// The settings of port n in index order, or only the remembered one while the lock
// box is checked; a port that does not open is left at once.
bool SweepPort(TfrmModule& form, std::int32_t n) {
  const bool locked = form.chkLock->isChecked();
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(LineSettingTable.size()); ++i) {
    const std::int32_t index =
        locked ? LineSettingIndex(form.program().ToolSettings.ScanBaudRateNo) : i;
    form.cmbBaudRate->setCurrentIndex(index);
    ScopedCommPort port(form.program().link(), n,
                        LineSettingTable[static_cast<std::size_t>(index)]);
    if (!port.IsOpen())
      return false;
    ShowScanningPort(form, n);
    if (Probe(form, kSweepAttempts)) {
      RememberModule(form, n, index);
      return true;
    }
    if (locked)
      return false;
  }
  return false;
}

bool Sweep(TfrmModule& form) {
  for (std::int32_t n = kFirstPort; n <= kLastPort; ++n) {
    if (SweepPort(form, n))
      return true;
  }
  return false;
}

// "V01" up to twice; once answered, "G06" at once and never again.
bool ReadModuleInformation(TfrmModule& form) {
  Program& program = form.program();
  ModuleLink& link = program.link();
  const std::int32_t n = program.ToolSettings.ScanCommNo;
  ScopedCommPort port(link, n, program.ToolSettings.ScanBaudRate);
  if (!port.IsOpen())
    return false;
  for (int attempt = 0; attempt < kInformationAttempts; ++attempt) {
    PauseBeforeAttempt(form);
    if (!RequestVersion(link))
      continue;
    form.SetCaption(*form.pnVersion,
                    FieldText(form.Message(kVersionLabelMessage), VersionText(link.LastReply())));
    form.ProcessMessages();
    if (!RequestCustomer(link))
      return false;
    form.SetCaption(*form.pnCustomer,
                    FieldText(form.Message(kCustomerLabelMessage), CustomerText(link.LastReply())));
    form.SetCaption(*form.pnMsg, form.Message(msg::kModuleInfoOk) + PortNumberText(n) + ")");
    program.ModuleReady = true;
    return true;
  }
  return false;
}

// The module answered: show its serial number, then read and show the rest.
void InformAboutModule(TfrmModule& form) {
  Program& program = form.program();
  form.cmbBaudRate->setCurrentIndex(LineSettingIndex(program.ToolSettings.ScanBaudRateNo));
  // LastReply still holds the accepted "S01" reply.
  form.SetModuleSerial(SerialNumber(program.link().LastReply()));
  form.SetCaption(*form.pnSerial,
                  FieldText(form.Message(kSerialLabelMessage), form.moduleSerial()));
  if (ReadModuleInformation(form)) {
    form.SetBusy(0);
    form.SignalOutcome(Outcome::Success);
    return;
  }
  form.SetCaption(*form.pnMsg, form.Message(msg::kModuleInfoError) +
                                   PortNumberText(program.ToolSettings.ScanCommNo) + ")");
  form.SetBusy(0);
  form.SignalOutcome(Outcome::Failure);
}

void ReportModuleNotFound(TfrmModule& form) {
  form.SetBusy(0);
  form.cmbBaudRate->setCurrentIndex(kDefaultLineSettingIndex);
  form.SetCaption(*form.pnMsg, form.Message(msg::kModuleNotFind));
  form.SignalOutcome(Outcome::Failure);
}

void Scan(TfrmModule& form) {
  Program& program = form.program();
  SetScreenCursor(ScreenCursor::Hourglass);
  form.ProcessMessages();
  form.SetBusy(1);
  form.SetCaption(*form.pnMsg, form.Message(msg::kScanModule) + kScanRange);
  form.SetCaption(*form.pnSerial, BlankSerialText(form.Message(kSerialLabelMessage)));
  form.SetCaption(*form.pnVersion, BlankVersionText(form.Message(kVersionLabelMessage)));
  form.SetCaption(*form.pnCustomer, BlankCustomerText(form.Message(kCustomerLabelMessage)));
  form.ProcessMessages();
  program.ModuleReady = false;
  const bool found =
      (program.ToolSettings.ScanCommNo > 0 && ProbeRememberedPort(form)) || Sweep(form);
  if (found)
    InformAboutModule(form);
  else
    ReportModuleNotFound(form);
  SetScreenCursor(ScreenCursor::Default);
}

}  // namespace

void ScanModule(TfrmModule& form) {
  RunOperation(form, Scan);
}

}  // namespace korvel

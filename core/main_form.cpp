// The main window at work: creation, busy state, lamp, outcome signal, languages and
// the enabled rules, on whichever window's controls.
#include "core/main_form.h"

#include "core/operation_steps.h"
#include "core/operations.h"
#include "core/settings.h"

namespace korvel {

MainForm::MainForm(Program& program, NativeControls& controls)
    : program_(program), controls_(controls) {}

void MainForm::btnScanClick() {
  ScanModule(program_, *this,
             ScanRequest{
                 .common = ModuleRequest(), .reach = kFullScan, .locked = controls_.LockChecked()});
}

void MainForm::btnBaudRateClick() {
  // The window is disabled while the change runs: the selection cannot change meanwhile.
  SetModuleBaudRate(
      program_, *this,
      BaudRateRequest{.common = ModuleRequest(), .settingIndex = controls_.ListIndex()});
}

void MainForm::FormCreate() {
  program_.LoadSettings();
  controls_.RemoveCloseEntry();
  program_.CardReading = false;
  program_.ModuleReady = false;
  controls_.SetListIndex(LineSettingIndex(program_.ToolSettings.ScanBaudRateNo));
}

void MainForm::tmrBusyTimer() {
  if (tmrBusy.Tag == 1) {
    tmrBusy.Tag = 0;
    controls_.SetColour(Control::shComm, Colour::Yellow);
  } else {
    tmrBusy.Tag = 1;
    controls_.SetColour(Control::shComm, Colour::Red);
  }
}

void MainForm::btnClearClick() {
  ClearCustomerRegister(program_, *this, ModuleRequest());
}

OperationRequest MainForm::ModuleRequest() const {
  OperationRequest request = RequestOf(program_);
  request.knownSerial = answeredSerial_;
  return request;
}

void MainForm::btnExitClick() {
  if (program_.OperationRunning)
    return;
  controls_.Close();
}

void MainForm::btnEngClick() {
  SelectLanguage(kLanguages[0]);
}

void MainForm::btnGBClick() {
  SelectLanguage(kLanguages[1]);
}

void MainForm::btnBIG5Click() {
  SelectLanguage(kLanguages[2]);
}

void MainForm::FormShow() {
  controls_.UseLanguage(program_.LanguageIndex);
  ShowFindings();
  for (const CaptionStep& step : kFormShowSteps)
    controls_.SetCaption(step.control, step.text(Message(step.row)));
}

void MainForm::btnReadCardClick() {
  // A click that comes while the loop runs, from inside its pumping, only ends it. So does
  // one while it is ending (a double click), rather than start a loop inside the loop: the
  // loop's other controls are still disabled then.
  if (program_.CardReading || !OtherControlsEnabled()) {
    program_.CardReading = false;
    return;
  }
  // The loop runs while CardReading holds: a second click clears it.
  ReadCard(program_, *this,
           CardLoopRequest{.common = ModuleRequest(), .keepReading = {}, .lineGoneFails = false});
}

void MainForm::Click(Control control) {
  // A press that reaches a disabled window or button some other way than by mouse or
  // key (a posted click, an accessibility action) is input all the same.
  if (!windowEnabled_ || !controls_.IsEnabled(control))
    return;
  switch (control) {
    case Control::btnScan:
      return btnScanClick();
    case Control::btnBaudRate:
      return btnBaudRateClick();
    case Control::btnClear:
      return btnClearClick();
    case Control::btnExit:
      return btnExitClick();
    case Control::btnEng:
      return btnEngClick();
    case Control::btnGB:
      return btnGBClick();
    case Control::btnBIG5:
      return btnBIG5Click();
    case Control::btnReadCard:
      return btnReadCardClick();
    default:
      break;
  }
}

void MainForm::SelectLanguage(const Language& language) {
  program_.LanguageIndex = language.index;
  program_.ToolSettings.LanguageFlag = language.flag;
  SaveLanguageFlag();
  FormShow();
}

void MainForm::SaveLanguageFlag() {
  program_.SaveLanguageFlag();
}

void MainForm::Closing() {
  program_.CardReading = false;
}

void MainForm::SetBusy(std::uint8_t on) {
  if (on == 1) {
    if (!controls_.BusyTimerRunning())
      controls_.StartBusyTimer();
    SetWindowEnabled(false);
  } else {
    SetWindowEnabled(true);
    controls_.StopBusyTimer();
  }
}

void MainForm::SetWindowEnabled(bool enabled) {
  if (enabled == windowEnabled_)
    return;
  windowEnabled_ = enabled;
  controls_.SetWindowEnabled(enabled);
}

void MainForm::SignalOutcome(Outcome outcome) {
  // The tone blocks the loop; the lamp shows first so it is seen while the tone sounds.
  ShowLamp(outcome);
  BeepOutcome(program_.tone(), outcome == Outcome::Success);
}

void MainForm::ShowLamp(Outcome outcome) {
  controls_.SetColour(Control::shComm, outcome == Outcome::Success ? Colour::Yellow : Colour::Red);
  controls_.PaintNow();
}

void MainForm::SetCardFlash(bool on) {
  controls_.SetColour(Control::pnMsg, on ? Colour::Red : RowOf(Control::pnMsg).colour);
}

void MainForm::SetOtherControlsEnabled(bool enabled) {
  for (Control control : kOtherControls)
    controls_.SetEnabled(control, enabled);
}

bool MainForm::OtherControlsEnabled() const {
  return controls_.IsEnabled(kOtherControls[0]);
}

void MainForm::ShowFindings() {
  controls_.SetNote(Control::pnMsg, FindingsNote(findings_, program_.LanguageIndex));
}

void MainForm::ShowText(InfoPanel panel, const std::string& bytes) {
  controls_.SetCaption(kInfoPanels[static_cast<std::size_t>(panel)], bytes);
}

}  // namespace korvel

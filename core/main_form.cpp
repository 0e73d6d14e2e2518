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
  ScanModule(program_, *this);
}

void MainForm::btnBaudRateClick() {
  SetModuleBaudRate(program_, *this);
}

void MainForm::FormCreate() {
  program_.LoadSettings();
  controls_.RemoveCloseEntry();
  program_.CardReading = false;
  program_.ModuleReady = false;
  SetListIndex(LineSettingIndex(program_.ToolSettings.ScanBaudRateNo));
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
  ClearCustomerRegister(program_, *this);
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
  for (const CaptionStep& step : kFormShowSteps)
    controls_.SetCaption(step.control, step.text(Message(step.row)));
}

void MainForm::btnReadCardClick() {
  ReadCard(program_, *this);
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

void MainForm::SetCursor(ScreenCursor cursor) {
  controls_.SetCursor(cursor);
}

void MainForm::SignalOutcome(Outcome outcome) {
  korvel::SignalOutcome(program_, *this, outcome);
}

void MainForm::ShowLamp(Outcome outcome) {
  controls_.SetColour(Control::shComm, outcome == Outcome::Success ? Colour::Yellow : Colour::Red);
  controls_.PaintNow();
}

void MainForm::SetCardFlash(bool on) {
  controls_.SetColour(Control::pnMsg, on ? Colour::Red : RowOf(Control::pnMsg).colour);
}

void MainForm::SetReadCardCaption(const std::string& bytes) {
  controls_.SetCaption(Control::btnReadCard, bytes);
}

void MainForm::SetOtherControlsEnabled(bool enabled) {
  for (Control control : kOtherControls)
    controls_.SetEnabled(control, enabled);
}

bool MainForm::OtherControlsEnabled() const {
  return controls_.IsEnabled(kOtherControls[0]);
}

void MainForm::ProcessMessages() {
  controls_.ProcessMessages();
}

void MainForm::ShowError(const std::string& message) {
  controls_.ShowError(message);
}

void MainForm::ShowText(InfoPanel panel, const std::string& bytes) {
  controls_.SetCaption(kInfoPanels[static_cast<std::size_t>(panel)], bytes);
}

std::int32_t MainForm::ListIndex() const {
  return controls_.ListIndex();
}

void MainForm::SetListIndex(std::int32_t index) {
  controls_.SetListIndex(index);
}

bool MainForm::LockChecked() const {
  return controls_.LockChecked();
}

}  // namespace korvel

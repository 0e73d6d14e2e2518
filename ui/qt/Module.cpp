// The main window at work: creation, busy state, lamp, outcome signal, languages,
// input while disabled, showing and closing.
#include "ui/qt/Module.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

#include "core/commands.h"
#include "core/idle_guard.h"
#include "core/languages.h"
#include "core/messages.h"
#include "core/operation_steps.h"
#include "core/operations.h"
#include "core/settings.h"
#include "ui/qt/application.h"
#include "ui/qt/cursor.h"
#include "ui/qt/look.h"
#include "ui/qt/text_codec.h"

namespace korvel {
namespace {

// Everything through which a user acts on a control.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TfrmModule::btnScanClick() {
  ScanModule(program_, *this);
}

void TfrmModule::btnBaudRateClick() {
  SetModuleBaudRate(program_, *this);
}

void TfrmModule::FormCreate() {
  program_.LoadSettings();
  // No close box and no Close entry: Exit is the window's own way out.
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  program_.CardReading = false;
  program_.ModuleReady = false;
  cmbBaudRate->setCurrentIndex(LineSettingIndex(program_.ToolSettings.ScanBaudRateNo));
}

void TfrmModule::tmrBusyTimer() {
  if (tmrBusy->Tag == 1) {
    tmrBusy->Tag = 0;
    shComm->SetBrushColor(clYellow());
  } else {
    tmrBusy->Tag = 1;
    shComm->SetBrushColor(clRed());
  }
}

void TfrmModule::btnClearClick() {
  ClearCustomerRegister(program_, *this);
}

void TfrmModule::btnExitClick() {
  if (program_.OperationRunning)
    return;
  close();
}

void TfrmModule::btnEngClick() {
  SelectLanguage(kLanguages[0]);
}

void TfrmModule::btnGBClick() {
  SelectLanguage(kLanguages[1]);
}

void TfrmModule::btnBIG5Click() {
  SelectLanguage(kLanguages[2]);
}

void TfrmModule::FormShow() {
  struct Step {
    QWidget* control;
    std::string text;
  };
  const Step steps[] = {
      {this, Message(msg::kTitle)},
      {pnMsg, Message(msg::kStartScanModule)},
      {pnSerial, BlankSerialText(Message(msg::kSerialLabel))},
      {pnVersion, BlankVersionText(Message(msg::kVersionLabel))},
      {pnCustomer, BlankCustomerText(Message(msg::kCustomerLabel))},
      {lblBaudRate, Message(msg::kBaudRateLabel) + ":"},
      {btnScan, Message(msg::kScanModule)},
      {btnBaudRate, Message(msg::kSetBaudRateButton)},
      {btnExit, Message(msg::kExit)},
      {btnClear, Message(msg::kClearButton)},
      {btnReadCard, Message(msg::kReadCard)},
  };
  for (const Step& step : steps)
    SetCaption(*step.control, step.text);
}

void TfrmModule::btnReadCardClick() {
  ReadCard(program_, *this);
}

void TfrmModule::SelectLanguage(const Language& language) {
  // A press that reaches a disabled window some other way than by mouse or key (an
  // accessibility action, a queued signal) is input all the same.
  if (!windowEnabled_)
    return;
  program_.LanguageIndex = language.index;
  program_.ToolSettings.LanguageFlag = language.flag;
  SaveLanguageFlag();
  FormShow();
}

void TfrmModule::SetBusy(std::uint8_t on) {
  if (on == 1) {
    if (!tmrBusy->isActive())
      tmrBusy->start();
    SetWindowEnabled(false);
  } else {
    SetWindowEnabled(true);
    tmrBusy->stop();
  }
}

void TfrmModule::SetWindowEnabled(bool enabled) {
  if (enabled == windowEnabled_)
    return;
  windowEnabled_ = enabled;
  emit windowEnabledChanged(enabled);
}

void TfrmModule::SignalOutcome(Outcome outcome) {
  korvel::SignalOutcome(program_, *this, outcome);
}

void TfrmModule::ShowLamp(Outcome outcome) {
  shComm->SetBrushColor(outcome == Outcome::Success ? clYellow() : clRed());
  // The tone that follows blocks the loop: paint now so lamp and message show meanwhile.
  repaint();
}

void TfrmModule::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TfrmModule::ShowError(const std::string& message) {
  if (auto* app = qobject_cast<KorvelApplication*>(QCoreApplication::instance()))
    app->ShowException(message);
}

void TfrmModule::ShowText(InfoPanel panel, const std::string& bytes) {
  Panel* const panels[] = {pnMsg, pnSerial, pnVersion, pnCustomer};
  SetCaption(*panels[static_cast<int>(panel)], bytes);
}

std::int32_t TfrmModule::ListIndex() const {
  return cmbBaudRate->currentIndex();
}

void TfrmModule::SetListIndex(std::int32_t index) {
  cmbBaudRate->setCurrentIndex(index);
}

bool TfrmModule::LockChecked() const {
  return chkLock->isChecked();
}

void TfrmModule::SetCursor(ScreenCursor cursor) {
  SetScreenCursor(cursor);
}

void TfrmModule::SetCardFlash(bool on) {
  pnMsg->SetColor(on ? clRed() : clActiveCaption());
}

void TfrmModule::SetReadCardCaption(const std::string& bytes) {
  SetCaption(*btnReadCard, bytes);
}

void TfrmModule::SetOtherControlsEnabled(bool enabled) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{btnScan, btnBaudRate, btnClear, cmbBaudRate, btnExit})
    control->setEnabled(enabled);
}

bool TfrmModule::OtherControlsEnabled() const {
  return btnScan->isEnabled();
}

QString TfrmModule::Display(const std::string& bytes) const {
  return ToDisplay(bytes, program_.LanguageIndex);
}

void TfrmModule::SetCaption(QWidget& control, const std::string& bytes) {
  const QString text = Display(bytes);
  if (auto* panel = qobject_cast<Panel*>(&control)) {
    panel->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(&control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(text);
  } else if (control.isWindow()) {
    control.setWindowTitle(text);
  }
}

void TfrmModule::SaveLanguageFlag() {
  program_.SaveLanguageFlag();
}

bool TfrmModule::eventFilter(QObject* watched, QEvent* event) {
  if (!windowEnabled_ && IsUserInput(event->type()))
    return true;
  return QWidget::eventFilter(watched, event);
}

void TfrmModule::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window manager, e.g. when un-minimizing.
  if (!event->spontaneous()) {
    if (!centred_)
      CentreOnDesktop();
    FormShow();
  }
  QWidget::showEvent(event);
}

void TfrmModule::CentreOnDesktop() {
  centred_ = true;
  const QScreen* desktop = screen();
  if (desktop == nullptr)
    return;
  QRect frame = frameGeometry();
  frame.moveCenter(desktop->availableGeometry().center());
  move(frame.topLeft());
}

void TfrmModule::closeEvent(QCloseEvent* event) {
  // The window manager's close box and Alt+F4: the window has no close of its own.
  if (event->spontaneous()) {
    event->ignore();
    return;
  }
  // Exit, quit or logout. A card loop still running ends at its next test.
  program_.CardReading = false;
  event->accept();
}

void TfrmModule::keyPressEvent(QKeyEvent* event) {
  // Enter reaches the window when the focused control does not use it itself.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btnScan->isEnabled()) {
    btnScan->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace korvel

// The main window's events handed to the form, and what the form asks of the widgets:
// captions, enabled states, colours, the timer, input while disabled, showing and closing.
#include "ui/qt/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

#include "core/window_behaviour.h"
#include "ui/qt/application.h"
#include "ui/qt/cursor.h"
#include "ui/qt/look.h"
#include "ui/qt/text_codec.h"

namespace korvel {
namespace {

// Everything through which a user acts on a control.
bool IsUserInput(QEvent::Type type) {
  // Paint, timer, show and close events are left out on purpose: they must still get through while
  // input is held back. Both shortcut events are in the list, so a caption's Alt key is held back
  // like a click.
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

// Indexed by the enum's value; Control::frmModule gives the window itself. The result is null for
// a control without a widget, such as the timer, so code that walks the whole table must test it.
QWidget* TfrmModule::Widget(Control control) const {
  return widgets_[static_cast<std::size_t>(control)];
}

void TfrmModule::SetCaption(Control control, const std::string& bytes) {
  SetCaption(*Widget(control), bytes);
}

void TfrmModule::SetEnabled(Control control, bool enabled) {
  Widget(control)->setEnabled(enabled);
}

bool TfrmModule::IsEnabled(Control control) const {
  return Widget(control)->isEnabled();
}

void TfrmModule::SetColour(Control control, Colour colour) {
  // The cast decides by the widget's real class; a control that is neither lamp nor panel keeps
  // its colours.
  if (auto* lamp = qobject_cast<Shape*>(Widget(control)))
    lamp->SetBrushColor(ToQColor(colour));
  else if (auto* panel = qobject_cast<Panel*>(Widget(control)))
    panel->SetColor(ToQColor(colour));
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

void TfrmModule::AddListEntry(const std::string& text) {
  cmbBaudRate->addItem(QString::fromStdString(text));
}

void TfrmModule::SetLockChecked(bool checked) {
  chkLock->setChecked(checked);
}

void TfrmModule::UseLanguage(std::int32_t languageIndex) {
  for (const ControlRow& row : kControls) {
    if (row.languageFont && Widget(row.control) != nullptr)
      Widget(row.control)->setFont(FontOf(row.font, languageIndex));
  }
}

void TfrmModule::SetNote(Control control, const std::string& bytes) {
  QWidget* widget = Widget(control);
  const QString note = Display(bytes);
  widget->setToolTip(note);
  widget->setAccessibleDescription(note);
}

void TfrmModule::StartBusyTimer() {
  tmrBusy->start();
}

void TfrmModule::StopBusyTimer() {
  tmrBusy->stop();
}

bool TfrmModule::BusyTimerRunning() const {
  return tmrBusy->isActive();
}

// The widgets are not disabled here and so keep their normal look. The state itself is the form's,
// and eventFilter asks for it at each event.
void TfrmModule::SetWindowEnabled(bool enabled) {
  emit windowEnabledChanged(enabled);
}

void TfrmModule::SetCursor(ScreenCursor cursor) {
  SetScreenCursor(cursor);
}

void TfrmModule::PaintNow() {
  // Paints before returning; update() would wait for the event loop, which a running handler holds
  // up.
  repaint();
}

void TfrmModule::ProcessMessages() {
  // The link's message pump comes here in the middle of a transaction, so timer and click handlers
  // can run nested inside the handler that started it.
  QCoreApplication::processEvents();
}

void TfrmModule::ShowError(const std::string& message) {
  if (auto* app = qobject_cast<KorvelApplication*>(QCoreApplication::instance()))
    app->ShowException(message);
}

void TfrmModule::RemoveCloseEntry() {
  // Changing a window flag hides a window already on screen, so this belongs before the first
  // show.
  setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void TfrmModule::Close() {
  close();
}

QString TfrmModule::Display(const std::string& bytes) const {
  // The language is read at each call: text already on a widget stays as it is after a change
  // until its caption is set again.
  return ToDisplay(bytes, program_.LanguageIndex);
}

void TfrmModule::SetCaption(QWidget& control, const std::string& bytes) {
  const QString text = Display(bytes);
  // A child of none of these classes, such as the combo box, is left unchanged.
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

bool TfrmModule::eventFilter(QObject* watched, QEvent* event) {
  // Returning true ends the delivery, so the widget never sees the event. This works only for
  // objects the constructor installed the filter on.
  if (!form_.WindowEnabled() && IsUserInput(event->type()))
    return true;
  return QWidget::eventFilter(watched, event);
}

void TfrmModule::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window manager, e.g. when un-minimizing.
  if (!event->spontaneous()) {
    if (!centred_)
      CentreOnDesktop();
    // Runs at each show the program makes, while the centring before it happens once, so a window
    // the user has moved stays there.
    form_.FormShow();
  }
  QWidget::showEvent(event);
}

void TfrmModule::CentreOnDesktop() {
  // Set before the screen is known, so a missing screen is not tried again at the next show.
  centred_ = true;
  const QScreen* desktop = screen();
  if (desktop == nullptr)
    return;
  QRect frame = frameGeometry();
  // With an available area of 1920 by 1040 at the origin the centre is (959, 519), and a 459 by
  // 425 frame lands with its corner at (730, 307).
  frame.moveCenter(desktop->availableGeometry().center());
  move(frame.topLeft());
}

void TfrmModule::closeEvent(QCloseEvent* event) {
  // Spontaneous: the window manager's close box or Alt+F4. Else Exit, quit or logout.
  const bool closes =
      TakeClose(form_, event->spontaneous() ? CloseRequest::WindowManager : CloseRequest::Program);
  event->setAccepted(closes);
}

void TfrmModule::keyPressEvent(QKeyEvent* event) {
  // Enter reaches the window when the focused control does not use it itself.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // The focused widget is mapped to its control, EnterPresses names the control to press for it,
    // and the cast gives null where that is no button. With no enabled button the key goes on to
    // QWidget.
    auto* button = qobject_cast<QAbstractButton*>(
        Widget(EnterPresses(ControlOfNative(widgets_, focusWidget()))));
    if (button != nullptr && button->isEnabled()) {
      button->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

}  // namespace korvel

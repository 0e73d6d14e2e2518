// Building the main window from the form's table: each control as its widget at its
// place, with its font, colours, picture, handler and keyboard order.
#include "core/error_display.h"
#include "core/window_behaviour.h"
#include "core/window_look.h"
#include "link/module_link.h"
#include "ui/qt/event_wait.h"
#include "ui/qt/look.h"
#include "ui/qt/main_window.h"

namespace korvel {
namespace {

void SetColor(QWidget& control, QPalette::ColorRole role, Colour colour) {
  // A copy is changed and set back, because palette() gives read-only access. The disabled group
  // keeps the style's colours.
  QPalette palette = control.palette();
  SetControlColor(palette, role, ToQColor(colour));
  control.setPalette(palette);
}

QString Utf8(std::string_view text) {
  // The length is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

BitmapButton* MakeButton(QWidget* parent, const ControlRow& row) {
  auto* button = new BitmapButton(parent);
  button->setText(Utf8(row.designCaption));
  // None means the table has no wish: the button then keeps an empty picture, and below, the
  // style's own text colour.
  if (row.picture != Picture::None)
    button->SetPicture(row.picture);
  if (row.fontColour != Colour::None)
    SetColor(*button, QPalette::ButtonText, row.fontColour);
  button->setDefault(row.control == kDefaultButton);
  return button;
}

Panel* MakePanel(QWidget* parent, const ControlRow& row) {
  auto* panel = new Panel(parent, row.bevels.outer, row.bevels.inner, row.bevels.borderWidth);
  panel->setText(Utf8(row.designCaption));
  panel->SetFontColor(ToQColor(row.fontColour));
  panel->SetColor(ToQColor(row.colour));
  return panel;
}

QLabel* MakeLabel(QWidget* parent, const ControlRow& row) {
  auto* label = new QLabel(Utf8(row.designCaption), parent);
  if (row.alignRight)
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // Without this QLabel guesses the format, and a text that looks like markup would be rendered as
  // such.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QComboBox* MakeList(QWidget* parent, const ControlRow& row) {
  auto* list = new QComboBox(parent);
  // Styles differ in which role they paint a combo box with, so the background goes to all three,
  // and the text colour likewise below.
  for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
    SetColor(*list, role, row.colour);
  for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
    SetColor(*list, role, row.fontColour);
  return list;
}

QWidget* MakeControl(QWidget* parent, const ControlRow& row) {
  switch (row.kind) {
    case ControlKind::Button:
      return MakeButton(parent, row);
    case ControlKind::Panel:
      return MakePanel(parent, row);
    case ControlKind::Label:
      return MakeLabel(parent, row);
    case ControlKind::List:
      return MakeList(parent, row);
    case ControlKind::CheckBox:
      return new QCheckBox(Utf8(row.designCaption), parent);
    case ControlKind::Shape: {
      auto* lamp = new Shape(parent);
      lamp->SetBrushColor(ToQColor(row.colour));
      return lamp;
    }
    case ControlKind::Timer:
      break;
  }
  // A timer is no widget. Its entry in widgets_ stays null, and CreateControls makes the QTimer
  // itself.
  return nullptr;
}

}  // namespace

// The order matters. form_ receives this window before any widget exists, so it must not use the
// controls while it is being constructed. The design states and handlers need the finished
// widgets, and FormCreate comes last, when the controls, the filter and the link's callbacks are
// all in place.
TfrmModule::TfrmModule(Program& program, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      program_(program),
      form_(program, *this) {
  setObjectName(QStringLiteral("frmModule"));
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(FontOf(kWindowFont, 0));
  SetColor(*this, QPalette::Window, kWindowColour);
  SetColor(*this, QPalette::WindowText, kWindowTextColour);
  CreateControls();
  SetDesignStates(*this);
  ConnectHandlers();
  SetTabOrder();
  installEventFilter(this);
  // The search goes through all levels, so a widget inside a panel is covered too. A widget
  // created after this loop would still take input while the window is disabled.
  for (QWidget* child : findChildren<QWidget*>())
    child->installEventFilter(this);
  Widget(kDefaultButton)->setFocus();
  // While a transaction waits for reply bytes the window keeps repainting, its
  // timer keeps ticking and, where it is enabled, it takes clicks. Between them the
  // link sleeps on the port and the window's events together.
  program_.link().SetMessagePump([this] { ProcessMessages(); });
  program_.link().SetEventWait([this](const PortWaitHandle& port, std::chrono::microseconds limit) {
    eventWait_.Wait(port, limit);
  });
  form_.FormCreate();
}

TfrmModule::~TfrmModule() {
  // Both callbacks hold a pointer to this window, while the program and its link live on; left in
  // place they would call into a destroyed object.
  program_.link().SetMessagePump({});
  program_.link().SetEventWait({});
}

void TfrmModule::CreateControls() {
  // Entered first, because the rows placed directly on the window look it up as their parent.
  widgets_[static_cast<std::size_t>(Control::frmModule)] = this;
  for (const ControlRow& row : kControls) {
    // The parent is looked up at once, so its row must stand before those of its children in
    // kControls. Otherwise the lookup gives null and the child becomes a window of its own.
    QWidget* control = MakeControl(Widget(row.parent), row);
    widgets_[static_cast<std::size_t>(row.control)] = control;
    if (control != nullptr)
      Style(*control, row);
  }
  // These casts are not checked. MakeControl picks the class from the row's kind, so changing a
  // kind in the table means changing the member's type and its cast here as well.
  btnScan = static_cast<BitmapButton*>(Widget(Control::btnScan));
  pnSerial = static_cast<Panel*>(Widget(Control::pnSerial));
  lblBaudRate = static_cast<QLabel*>(Widget(Control::lblBaudRate));
  cmbBaudRate = static_cast<QComboBox*>(Widget(Control::cmbBaudRate));
  btnBaudRate = static_cast<BitmapButton*>(Widget(Control::btnBaudRate));
  pnVersion = static_cast<Panel*>(Widget(Control::pnVersion));
  pnMsg = static_cast<Panel*>(Widget(Control::pnMsg));
  shComm = static_cast<Shape*>(Widget(Control::shComm));
  btnExit = static_cast<BitmapButton*>(Widget(Control::btnExit));
  btnEng = static_cast<BitmapButton*>(Widget(Control::btnEng));
  btnGB = static_cast<BitmapButton*>(Widget(Control::btnGB));
  btnBIG5 = static_cast<BitmapButton*>(Widget(Control::btnBIG5));
  pnCustomer = static_cast<Panel*>(Widget(Control::pnCustomer));
  btnClear = static_cast<BitmapButton*>(Widget(Control::btnClear));
  chkLock = static_cast<QCheckBox*>(Widget(Control::chkLock));
  btnReadCard = static_cast<BitmapButton*>(Widget(Control::btnReadCard));
  tmrBusy = new QTimer(this);
  tmrBusy->setObjectName(QStringLiteral("tmrBusy"));
  // Only the interval is set; the timer stays stopped until StartBusyTimer.
  tmrBusy->setInterval(kBusyBlink);
}

void TfrmModule::Style(QWidget& control, const ControlRow& row) {
  control.setObjectName(
      QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size())));
  control.setGeometry(row.place.left, row.place.top, row.place.width, row.place.height);
  // TextLanguage chooses the language from the row and the current one; UseLanguage later sets the
  // font again for rows marked languageFont.
  control.setFont(FontOf(row.font, TextLanguage(row, program_.LanguageIndex)));
  // Rows without a name are skipped, so that Qt goes on offering the control's own text to screen
  // readers.
  if (!row.accessibleName.empty()) {
    control.setAccessibleName(Utf8(row.accessibleName));
    control.setAccessibleDescription(Utf8(row.accessibleDescription));
  }
}

void TfrmModule::ConnectHandlers() {
  for (const ControlRow& row : kControls) {
    if (row.kind != ControlKind::Button)
      continue;
    // One slot serves all buttons. The control is captured by value, as the loop's row is gone by
    // the time of a click, and with this window as context the connection ends when the window
    // does.
    connect(static_cast<QAbstractButton*>(Widget(row.control)), &QAbstractButton::clicked, this,
            [this, control = row.control] { form_.Click(control); });
  }
  connect(tmrBusy, &QTimer::timeout, this, [this] { form_.tmrBusyTimer(); });
}

void TfrmModule::SetTabOrder() {
  QWidget* previous = nullptr;
  for (const ControlRow* row : RowsInTabOrder()) {
    QWidget* control = Widget(row->control);
    if (control == nullptr)
      continue;
    // A passive control leaves the focus chain and does not become previous, so its neighbours are
    // linked directly: for A, a passive P and B the call is setTabOrder(A, B).
    if (!TakesFocus(*row)) {
      control->setFocusPolicy(Qt::NoFocus);
      continue;
    }
    if (previous != nullptr)
      setTabOrder(previous, control);
    previous = control;
  }
}

}  // namespace korvel

// Building the main window: its controls at their places, with their fonts,
// colours, pictures, handlers and keyboard order.
#include <QPixmap>

#include "ui/qt/Module.h"
#include "ui/qt/event_wait.h"
#include "ui/qt/look.h"
#include "ui/qt/pictures.h"

namespace korvel {
namespace {

// Blink period of the status lamp while scanning.
constexpr int kBusyBlinkMs = 200;

// Returns its argument with its own type, so a widget is created, named, placed and stored in one
// expression. The geometry is relative to the widget's parent.
template <typename Control>
Control* Place(Control* control, const char* name, const QRect& geometry) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(geometry);
  return control;
}

void SetColor(QWidget& control, QPalette::ColorRole role, const QColor& color) {
  // Works on a copy that is set back whole; other roles, and the disabled look of this one, stay
  // as they were.
  QPalette palette = control.palette();
  SetControlColor(palette, role, color);
  control.setPalette(palette);
}

}  // namespace

// With CustomizeWindowHint the title bar has only the parts listed, so there is no maximize
// button, in keeping with the fixed size. The controls must exist before handlers, tab order and
// filters are set up, and FormCreate runs last, on a complete window.
TfrmModule::TfrmModule(Program& program, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      program_(program) {
  setObjectName(QStringLiteral("frmModule"));
  setWindowTitle(QStringLiteral("KORVEL V5 Tools"));
  setFixedSize(459, 425);
  setFont(SansSerifFont(16, true));
  SetColor(*this, QPalette::Window, clBtnFace());
  SetColor(*this, QPalette::WindowText, clWindowText());
  CreateControls();
  ConnectHandlers();
  SetTabOrder();
  installEventFilter(this);
  // Covers children at every level, including the lamp inside the message panel, but only those
  // that exist by now; a control added later needs the filter installed separately.
  for (QWidget* child : findChildren<QWidget*>())
    child->installEventFilter(this);
  btnScan->setFocus();
  // While a transaction waits for reply bytes the window keeps repainting, its
  // timer keeps ticking and, where it is enabled, it takes clicks. Between them the
  // link sleeps on the port and the window's events together.
  program_.link().SetMessagePump([this] { ProcessMessages(); });
  program_.link().SetEventWait(WaitForPortOrEvents);
  FormCreate();
}

TfrmModule::~TfrmModule() {
  // The message pump captures this window, and the link outlives it, so both callbacks are emptied
  // before the window goes.
  program_.link().SetMessagePump({});
  program_.link().SetEventWait({});
}

// Panels and buttons are made in helpers of their own; all members must be set when this returns,
// since ConnectHandlers and SetTabOrder use them without a test.
void TfrmModule::CreateControls() {
  CreatePanels();
  CreateButtons();
  lblBaudRate =
      Place(new QLabel(QStringLiteral("Baud Rate :"), this), "lblBaudRate", QRect(8, 141, 217, 22));
  lblBaudRate->setFont(SansSerifFont(13, false));
  // The label ends at x = 8 + 217 = 225 and the list starts at 232, so right alignment puts the
  // text 7 pixels before the list.
  lblBaudRate->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lblBaudRate->setTextFormat(Qt::PlainText);

  cmbBaudRate = Place(new QComboBox(this), "cmbBaudRate", QRect(232, 136, 193, 28));
  // Entries go in by table order, so the list's index is also the index into LineSettingTable. The
  // default can be selected only once they are there.
  for (const char* setting : LineSettingTable)
    cmbBaudRate->addItem(QString::fromLatin1(setting));
  cmbBaudRate->setCurrentIndex(kDefaultLineSettingIndex);
  cmbBaudRate->setFont(SansSerifFont(16, true));
  // Which role paints the box depends on the style; setting all three gives the same background
  // under each, and the same goes for the text roles below.
  for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window}) {
    SetColor(*cmbBaudRate, role, clHighlight());
  }
  for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText}) {
    SetColor(*cmbBaudRate, role, clYellow());
  }

  chkLock =
      Place(new QCheckBox(QStringLiteral("chkLock"), this), "chkLock", QRect(432, 140, 17, 17));
  chkLock->setChecked(true);

  tmrBusy = new TagTimer(this);
  tmrBusy->setObjectName(QStringLiteral("tmrBusy"));
  // The timer is left stopped here; each timeout runs tmrBusyTimer once it has been started.
  tmrBusy->setInterval(kBusyBlinkMs);
}

void TfrmModule::CreatePanels() {
  pnMsg = Place(new Panel(this, Bevel::Space, Bevel::Lowered, 1), "pnMsg", QRect(8, 4, 441, 40));
  pnMsg->setText(QStringLiteral("Start Scan Module"));
  pnMsg->setFont(SansSerifFont(16, true));
  pnMsg->SetFontColor(clWhite());
  pnMsg->SetColor(clActiveCaption());

  // A child of pnMsg, so its place counts from the panel's corner: (8 + 406, 4 + 8) puts it at
  // (414, 12) in the window. Moving the panel moves the lamp along.
  shComm = Place(new Shape(pnMsg), "shComm", QRect(406, 8, 23, 20));
  shComm->SetBrushColor(clRed());

  // The two panels share a row: this one ends at x = 177, the version starts at 184 and ends at
  // 449, level with the right edge of the 441 pixel wide controls.
  pnSerial =
      Place(new Panel(this, Bevel::Raised, Bevel::None, 0), "pnSerial", QRect(8, 48, 169, 33));
  pnSerial->setText(QStringLiteral("S/N : ________"));
  pnVersion =
      Place(new Panel(this, Bevel::Raised, Bevel::None, 0), "pnVersion", QRect(184, 48, 265, 33));
  pnVersion->setText(QStringLiteral("VER : ________________"));
  pnCustomer =
      Place(new Panel(this, Bevel::Raised, Bevel::None, 0), "pnCustomer", QRect(8, 216, 441, 28));
  pnCustomer->setText(QStringLiteral("Customer : ******************************"));
  // Colours are common to the three, while the fonts are set singly below because the customer
  // panel has a serif face.
  for (Panel* panel : {pnSerial, pnVersion, pnCustomer}) {
    panel->SetFontColor(clYellow());
    panel->SetColor(clHighlight());
  }
  pnSerial->setFont(SansSerifFont(19, true));
  pnVersion->setFont(SansSerifFont(19, true));
  pnCustomer->setFont(SerifFont(16, true));
}

void TfrmModule::CreateButtons() {
  btnScan = Place(new BitmapButton(this), "btnScan", QRect(8, 88, 441, 41));
  // The ampersand makes the next letter an Alt shortcut, here Alt+S, so each letter marked this
  // way should stay unique in the window.
  btnScan->setText(QStringLiteral("&Scan Module"));
  btnScan->SetPicture(QPixmap::fromImage(MagnifierPicture()));
  // Marks the default button, which is also the one the constructor gives the focus.
  btnScan->setDefault(true);

  btnBaudRate = Place(new BitmapButton(this), "btnBaudRate", QRect(8, 166, 441, 43));
  btnBaudRate->setText(QStringLiteral("Set Module &Baud Rate (Reset)"));
  btnClear = Place(new BitmapButton(this), "btnClear", QRect(8, 248, 441, 41));
  btnClear->setText(QStringLiteral("&Clear Customer Register"));
  btnReadCard = Place(new BitmapButton(this), "btnReadCard", QRect(8, 296, 441, 41));
  btnReadCard->setText(QStringLiteral("&Read Card"));
  for (BitmapButton* button : {btnClear, btnReadCard}) {
    button->setFont(SansSerifFont(16, true));
    SetColor(*button, QPalette::ButtonText, clWindowText());
  }

  // The three language buttons fill the row from 8 to 449 with gaps of 7 pixels: 8 to 145, 152 to
  // 297 and 304 to 449. A new width for one means moving the others.
  btnEng = Place(new BitmapButton(this), "btnEng", QRect(8, 344, 137, 24));
  btnEng->setText(QStringLiteral("English"));
  btnEng->setFont(SansSerifFont(13, false));
  SetColor(*btnEng, QPalette::ButtonText, clRed());
  btnGB = Place(new BitmapButton(this), "btnGB", QRect(152, 344, 145, 24));
  btnGB->SetPicture(QPixmap::fromImage(SimplifiedChinesePicture()));
  // Picture-only buttons: their names are the words the pictures show.
  btnGB->setAccessibleName(QStringLiteral("簡体"));
  btnGB->setAccessibleDescription(QStringLiteral("Simplified Chinese"));
  btnBIG5 = Place(new BitmapButton(this), "btnBIG5", QRect(304, 344, 145, 24));
  btnBIG5->SetPicture(QPixmap::fromImage(TraditionalChinesePicture()));
  btnBIG5->setAccessibleName(QStringLiteral("繁體"));
  btnBIG5->setAccessibleDescription(QStringLiteral("Traditional Chinese"));
  for (BitmapButton* button : {btnGB, btnBIG5})
    button->setFont(SansSerifFont(11, false));

  btnExit = Place(new BitmapButton(this), "btnExit", QRect(8, 376, 441, 41));
  btnExit->setText(QStringLiteral("&Exit"));
  const QImage exit = ExitPicture();
  // The greyed picture is derived from the same image, so both have the same size and outline.
  btnExit->SetPicture(QPixmap::fromImage(exit), QPixmap::fromImage(GreyedPicture(exit)));
}

void TfrmModule::ConnectHandlers() {
  // With this window as receiver the connections end with it. The list and the check box are not
  // connected to anything here.
  connect(btnScan, &QPushButton::clicked, this, &TfrmModule::btnScanClick);
  connect(btnBaudRate, &QPushButton::clicked, this, &TfrmModule::btnBaudRateClick);
  connect(tmrBusy, &QTimer::timeout, this, &TfrmModule::tmrBusyTimer);
  connect(btnClear, &QPushButton::clicked, this, &TfrmModule::btnClearClick);
  connect(btnExit, &QPushButton::clicked, this, &TfrmModule::btnExitClick);
  connect(btnEng, &QPushButton::clicked, this, &TfrmModule::btnEngClick);
  connect(btnGB, &QPushButton::clicked, this, &TfrmModule::btnGBClick);
  connect(btnBIG5, &QPushButton::clicked, this, &TfrmModule::btnBIG5Click);
  connect(btnReadCard, &QPushButton::clicked, this, &TfrmModule::btnReadCardClick);
}

void TfrmModule::SetTabOrder() {
  // This is the keyboard order, which differs from the order on screen: Exit follows the baud rate
  // button, and the Clear button comes after the languages.
  const QWidget* order[] = {btnScan, cmbBaudRate, btnBaudRate, btnExit, btnEng,
                            btnGB,   btnBIG5,     btnClear,    chkLock, btnReadCard};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // Links each widget to the one before it, so ten widgets take nine calls, the first for
    // btnScan and cmbBaudRate.
    setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
  }
  for (QWidget* passive : std::initializer_list<QWidget*>{pnMsg, pnSerial, pnVersion, pnCustomer,
                                                          lblBaudRate, shComm}) {
    // Neither Tab nor a click can then take the focus away from the working controls.
    passive->setFocusPolicy(Qt::NoFocus);
  }
}

}  // namespace korvel

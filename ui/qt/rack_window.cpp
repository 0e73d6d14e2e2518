/*
 * Shows the session's rows in a table and passes the user's clicks on to the session. Workers
 * report from their own threads; the callback only queues Drain, which collects the changed ports
 * on the window's thread and redraws their rows. The table never sorts itself: the session's model
 * keeps the order, and ShowRow maps a table position through it to a row. Operations on modules
 * start from SelectedPorts, which reads the port numbers ShowRow stored in the cells. Build must
 * run before Relabel, which writes to the widgets and fills the cells, and the session is closed
 * before the widgets go.
 */
#include "ui/qt/rack_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/languages.h"
#include "core/messages.h"
#include "core/rack_look.h"
#include "core/utf8.h"
#include "platform/line_setting.h"
#include "ui/qt/look.h"
#include "ui/qt/rack_journal.h"

namespace korvel {
namespace {

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The session comes first because Build sizes the table by its rows. The ports are looked at last,
// when the table can show them. A queued Drain runs only from the event loop, and Qt drops it if
// the window is gone by then.
RackWindow::RackWindow(Program& program, QWidget* parent)
    : QWidget(parent), session_(std::make_unique<RackSession>(program, [this] {
        // From a worker's thread: the rows are drawn on the window's own.
        QMetaObject::invokeMethod(
            this, [this] { Drain(); }, Qt::QueuedConnection);
      })) {
  Build();
  Relabel();
  session_->LookAtPorts();
}

// Covers a window destroyed without a close event; after closeEvent this is a second call of
// Close.
RackWindow::~RackWindow() {
  // Every worker stops and gives its port back before the widgets it tells go away.
  session_->Close();
}

void RackWindow::Build() {
  setObjectName(QStringLiteral("frmRack"));
  auto* buttons = new QHBoxLayout;
  // Makes a button and appends it to the row, so the order of the calls is the order on screen.
  // Captions are set later, by Relabel or, for the languages, in the loop below.
  const auto button = [this, buttons](const char* name, auto click) {
    auto* made = new QPushButton(this);
    made->setObjectName(QString::fromLatin1(name));
    connect(made, &QPushButton::clicked, this, click);
    buttons->addWidget(made);
    return made;
  };
  findAll_ = button("btnFindAll", [this] { FindAll(); });
  everySetting_ = new QCheckBox(this);
  everySetting_->setObjectName(QStringLiteral("chkEverySetting"));
  everySetting_->setChecked(true);  // as the main window's lock box at start: all twelve
  buttons->addWidget(everySetting_);
  setting_ = new QComboBox(this);
  setting_->setObjectName(QStringLiteral("cmbBaudRate"));
  // Items are added in table order, so the box's current index is also the index into
  // LineSettingTable that SetBaudRate hands to the session.
  for (const char* setting : LineSettingTable)
    setting_->addItem(QString::fromLatin1(setting));
  setting_->setCurrentIndex(kDefaultLineSettingIndex);
  buttons->addWidget(setting_);
  setBaud_ = button("btnBaudRate", [this] { SetBaudRate(); });
  clear_ = button("btnClear", [this] { Clear(); });
  readCards_ = button("btnReadCard", [this] { ReadCards(); });
  stop_ = button("btnStop", [this] { Stop(); });
  journalButton_ = button("btnJournal", [this] { OpenJournal(); });
  buttons->addStretch();
  // Each language button keeps its own name whatever language is chosen, so Relabel leaves these
  // alone. The index is captured by value, as the loop variable is gone when the click comes.
  for (std::int32_t index = 0; index < static_cast<std::int32_t>(kLanguages.size()); ++index) {
    QPushButton* language = button(kLanguages[static_cast<std::size_t>(index)].flag,
                                   [this, index] { SelectLanguage(index); });
    language->setText(QString::fromUtf8(kRackLanguageNames[static_cast<std::size_t>(index)]));
    language->setAccessibleName(language->text());
    languages_.push_back(language);
  }

  // The number of rows is fixed here from the model; later calls only rewrite cells.
  table_ = new QTableWidget(static_cast<int>(session_->model().rows().size()), kRackColumns, this);
  table_->setObjectName(QStringLiteral("tblRack"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionsClickable(true);
  table_->horizontalHeader()->setSortIndicatorShown(true);
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // The header has already flipped its indicator when it emits sectionClicked, so the direction
    // is read from it and not toggled here.
    ascending_ = table_->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
    session_->SortBy(static_cast<RackColumn>(column), ascending_);
    ShowAll();
  });
  // Every cell gets its item once, since ShowRow writes to the items without checking that they
  // exist.
  for (int row = 0; row < table_->rowCount(); ++row) {
    for (int column = 0; column < kRackColumns; ++column)
      table_->setItem(row, column, new QTableWidgetItem);
  }
  // Widths to start with, in characters of the table's font; the user's own are kept after.
  const int character = table_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  // With a digit 7 pixels wide, for example, a column of 10 characters would start at 70 pixels.
  for (int column = 0; column < kRackColumns; ++column)
    table_->setColumnWidth(column,
                           kRackColumnCharacters[static_cast<std::size_t>(column)] * character);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("pnMsg"));
  message_->setTextFormat(Qt::PlainText);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(table_, 1);
  layout->addWidget(message_);

  // F5 finds all and Ctrl+A selects every row, wherever the focus is in the window.
  auto* find = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(find, &QShortcut::activated, this, [this] { FindAll(); });
  auto* all = new QShortcut(QKeySequence::SelectAll, this);
  connect(all, &QShortcut::activated, table_, &QTableWidget::selectAll);
  resize(kRackWidthCharacters * character, 600);
}

QString RackWindow::Word(RackWord word) const {
  return Utf8(session_->words().Text(word, session_->language()));
}

void RackWindow::Relabel() {
  const std::int32_t language = session_->language();
  const MessageCatalogue& catalogue = session_->catalogue();
  // Catalogue messages are in the language's own encoding, so they become UTF-8 before they become
  // a QString.
  const auto catalogueText = [&](int row) {
    return Utf8(ToUtf8(catalogue.Message(row, language), language));
  };
  setWindowTitle(Word(RackWord::Title));
  findAll_->setText(Word(RackWord::FindAll) + QString::fromLatin1(kFindAllKey));
  everySetting_->setText(Word(RackWord::TryEverySetting));
  // The box has no caption of its own, so a screen reader gets the catalogue's label for it.
  setting_->setAccessibleName(catalogueText(msg::kBaudRateLabel));
  setBaud_->setText(Word(RackWord::SetBaudRate));
  clear_->setText(catalogueText(msg::kClearButton));
  readCards_->setText(catalogueText(msg::kReadCard));
  stop_->setText(Word(RackWord::Stop));
  journalButton_->setText(Word(RackWord::Journal));
  // Runs after the captions are set, because it copies them.
  for (QAbstractButton* control :
       {static_cast<QAbstractButton*>(findAll_), static_cast<QAbstractButton*>(everySetting_),
        static_cast<QAbstractButton*>(setBaud_), static_cast<QAbstractButton*>(clear_),
        static_cast<QAbstractButton*>(readCards_), static_cast<QAbstractButton*>(stop_),
        static_cast<QAbstractButton*>(journalButton_)})
    control->setAccessibleName(control->text());
  table_->setAccessibleName(Word(RackWord::Title));
  QStringList headings;
  for (int column = 0; column < kRackColumns; ++column)
    headings << Utf8(
        RackHeading(static_cast<RackColumn>(column), session_->words(), catalogue, language));
  table_->setHorizontalHeaderLabels(headings);
  // The language's faces for its characters, as the main window takes them.
  table_->setFont(FontOf(kRackFont, language));
  // The message was worded in the earlier language and is dropped rather than translated.
  message_->clear();
  ShowAll();
  // The journal view exists only once it has been opened; from then on it follows the language
  // too.
  if (journal_)
    journal_->Relabel();
}

// `position` is a place in the shown order, not an index into rows(). With an order of 2, 0, 1,
// position 0 draws rows()[2] in the table's first row.
void RackWindow::ShowRow(std::size_t position) {
  const RackModel& model = session_->model();
  const RackRow& row = model.rows()[model.order()[position]];
  const int at = static_cast<int>(position);
  for (int column = 0; column < kRackColumns; ++column) {
    QTableWidgetItem* item = table_->item(at, column);
    const QString text = Utf8(RackCell(row, static_cast<RackColumn>(column), session_->words(),
                                       session_->catalogue(), session_->language()));
    if (item->text() != text)
      item->setText(text);
    // Sorting moves ports between table rows, so the port is stored with the cells and rewritten
    // on each draw; SelectedPorts reads it from column 0.
    item->setData(Qt::UserRole, row.port);
    // An empty QVariant takes the flash colour away again and lets the table's normal background
    // show.
    item->setData(Qt::BackgroundRole,
                  row.flashing ? QVariant(ToQColor(kCardFlashColour)) : QVariant());
  }
}

void RackWindow::ShowAll() {
  for (std::size_t position = 0; position < session_->model().order().size(); ++position)
    ShowRow(position);
}

// Redraws only the rows whose ports the session names as changed. The search goes by port, as a
// row's place in the table depends on the sorting.
void RackWindow::Drain() {
  const std::vector<std::int32_t> changed = session_->Drain();
  const RackModel& model = session_->model();
  for (std::size_t position = 0; position < model.order().size(); ++position) {
    const std::int32_t port = model.rows()[model.order()[position]].port;
    if (std::find(changed.begin(), changed.end(), port) != changed.end())
      ShowRow(position);
  }
}

// Sorted by port, so the result depends neither on the order of clicking nor on that of the table:
// rows showing ports 5 and 3 give 3, 5.
std::vector<std::int32_t> RackWindow::SelectedPorts() const {
  std::vector<std::int32_t> ports;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows())
    ports.push_back(table_->item(index.row(), 0)->data(Qt::UserRole).toInt());
  std::sort(ports.begin(), ports.end());
  return ports;
}

// The accessible name follows the text, so a screen reader finds the same message.
void RackWindow::Say(const QString& text) {
  message_->setText(text);
  message_->setAccessibleName(text);
}

void RackWindow::FindAll() {
  message_->clear();
  session_->FindAll(everySetting_->isChecked());
  // Shows at once what the call itself has changed, without waiting for a queued Drain.
  Drain();
}

void RackWindow::SetBaudRate() {
  // TargetsOf decides whether there is anything to work on, not the bare selection; if it gives
  // nothing, the session is not called.
  if (TargetsOf(session_->model(), SelectedPorts()).empty())
    return Say(Word(RackWord::NothingSelected));
  message_->clear();
  session_->SetBaudRate(SelectedPorts(), setting_->currentIndex());
}

void RackWindow::Clear() {
  // Taken once, before the question: exec runs an event loop, in which rows may be redrawn and the
  // selection may change. The list confirmed is the list cleared.
  const std::vector<RackTarget> targets = TargetsOf(session_->model(), SelectedPorts());
  if (targets.empty())
    return Say(Word(RackWord::NothingSelected));
  const std::int32_t language = session_->language();
  QMessageBox box(QMessageBox::Question, Word(RackWord::Title),
                  Utf8(ClearConfirmation(targets, session_->words(), language)),
                  QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("dlgConfirmClear"));
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton(
      Utf8(ToUtf8(session_->catalogue().Message(msg::kClearButton, language), language)),
      QMessageBox::YesRole);
  box.addButton(Word(RackWord::Cancel), QMessageBox::RejectRole);
  box.setDefaultButton(qobject_cast<QPushButton*>(box.buttons().back()));
  box.exec();
  // Any other way out, Escape included, leaves the modules alone.
  if (box.clickedButton() != yes)
    return;
  message_->clear();
  // The modules as the confirmation listed them, each aimed by its serial number.
  session_->Clear(targets);
}

void RackWindow::ReadCards() {
  // The same check as in SetBaudRate. No events are handled between the two readings of the
  // selection, so both see the same ports.
  if (TargetsOf(session_->model(), SelectedPorts()).empty())
    return Say(Word(RackWord::NothingSelected));
  message_->clear();
  session_->ReadCards(SelectedPorts());
}

void RackWindow::Stop() {
  session_->Stop();
}

// The dialog is made on first use, owned by this window and used again after it is closed. Reload
// brings in entries written while it was hidden; raise and activateWindow bring forward one
// already open.
void RackWindow::OpenJournal() {
  if (!journal_)
    journal_ = new RackJournalDialog(*session_, this);
  journal_->Reload();
  journal_->show();
  journal_->raise();
  journal_->activateWindow();
}

void RackWindow::SelectLanguage(std::int32_t index) {
  // The language is set first, because Relabel reads it back from the session.
  session_->SetLanguage(index);
  Relabel();
}

void RackWindow::closeEvent(QCloseEvent* event) {
  // Every loop stops at its next safe point and every port is given back before it closes.
  session_->Close();
  // Drawn after Close, so the cells show the state in which the session ended.
  ShowAll();
  event->accept();
}

}  // namespace korvel

/*
 * Shows the journal in a table under two filter fields and exports it as CSV. Reload reads the
 * journal folder through the filter texts and fills the table; it runs on each change of either
 * text and at the end of Relabel, so a change of language redraws the cells too. ExportTo takes
 * the same two texts again and has the core write the file, rather than copying the table. Both
 * report in the one note label, where the later message replaces the earlier.
 */
#include "ui/qt/rack_journal.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "core/journal_view.h"
#include "core/messages.h"
#include "core/utf8.h"

namespace korvel {
namespace {

// The length is passed along, so a zero byte inside the text does not end it early.
QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Blanks around a typed filter do not count; a field of blanks alone gives the empty string.
std::string Std(const QString& text) {
  return text.trimmed().toStdString();
}

}  // namespace

RackJournalDialog::RackJournalDialog(RackSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("dlgJournal"));
  auto* filter = new QHBoxLayout;
  serialLabel_ = new QLabel(this);
  serial_ = new QLineEdit(this);
  serial_->setObjectName(QStringLiteral("edtSerial"));
  serialLabel_->setBuddy(serial_);
  dateLabel_ = new QLabel(this);
  date_ = new QLineEdit(this);
  date_->setObjectName(QStringLiteral("edtDate"));
  date_->setPlaceholderText(QStringLiteral("2026-12-17"));
  dateLabel_->setBuddy(date_);
  export_ = new QPushButton(this);
  export_->setObjectName(QStringLiteral("btnExportCsv"));
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("btnClose"));
  // The casts give the braced list one element type, which its deduction needs. The order here is
  // the order from left to right.
  for (QWidget* widget : {static_cast<QWidget*>(serialLabel_), static_cast<QWidget*>(serial_),
                          static_cast<QWidget*>(dateLabel_), static_cast<QWidget*>(date_),
                          static_cast<QWidget*>(export_), static_cast<QWidget*>(close_)})
    filter->addWidget(widget);
  table_ = new QTableWidget(0, kJournalViewColumns, this);
  table_->setObjectName(QStringLiteral("tblJournal"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  note_ = new QLabel(this);
  // Problem texts and file names are shown as they are, even where they look like markup.
  note_->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filter);
  layout->addWidget(table_, 1);
  layout->addWidget(note_);
  connect(serial_, &QLineEdit::textChanged, this, &RackJournalDialog::Reload);
  connect(date_, &QLineEdit::textChanged, this, &RackJournalDialog::Reload);
  connect(export_, &QPushButton::clicked, this, &RackJournalDialog::AskAndExport);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  resize(900, 480);
  // Comes last because it writes to the widgets made above and, through Reload, fills the table
  // for the first time.
  Relabel();
}

void RackJournalDialog::Relabel() {
  const RackWords& words = session_.words();
  const std::int32_t language = session_.language();
  setWindowTitle(Utf8(words.Text(RackWord::Journal, language)));
  // Catalogue messages are bytes in the language's own encoding and go through ToUtf8 first; the
  // rack words are passed on as UTF-8 already.
  serialLabel_->setText(
      Utf8(ToUtf8(session_.catalogue().Message(msg::kSerialLabel, language), language)) + ":");
  dateLabel_->setText(Utf8(words.Text(RackWord::FromDate, language)) + ":");
  serial_->setAccessibleName(serialLabel_->text());
  date_->setAccessibleName(dateLabel_->text());
  export_->setText(Utf8(words.Text(RackWord::ExportCsv, language)));
  close_->setText(Utf8(words.Text(RackWord::Close, language)));
  export_->setAccessibleName(export_->text());
  close_->setAccessibleName(close_->text());
  table_->setAccessibleName(windowTitle());
  QStringList headings;
  for (int column = 0; column < kJournalViewColumns; ++column)
    headings << Utf8(JournalViewHeading(static_cast<JournalViewColumn>(column), words,
                                        session_.catalogue(), language));
  table_->setHorizontalHeaderLabels(headings);
  // The cells' texts depend on the language as well, so they are made anew.
  Reload();
}

void RackJournalDialog::Reload() {
  const JournalView view =
      ReadJournalView(session_.program().journalFolder(),
                      ShownFilter(ViewFilterOf(Std(serial_->text()), Std(date_->text()))));
  // Surplus rows go with their items; a view without rows leaves only the headings.
  table_->setRowCount(static_cast<int>(view.rows.size()));
  for (std::size_t row = 0; row < view.rows.size(); ++row) {
    for (int column = 0; column < kJournalViewColumns; ++column) {
      const std::string text =
          JournalViewCell(view.rows[row], static_cast<JournalViewColumn>(column), session_.words(),
                          session_.catalogue(), session_.language());
      auto* item = new QTableWidgetItem(Utf8(text));
      // The table takes ownership of the item and deletes the one it replaces.
      table_->setItem(static_cast<int>(row), column, item);
    }
  }
  // An empty problem clears the note, and with it the result of an earlier export.
  note_->setText(Utf8(view.problem));
}

bool RackJournalDialog::ExportTo(const QString& file) {
  const ViewFilter filter = ViewFilterOf(Std(serial_->text()), Std(date_->text()));
  // The path is built from UTF-16, so a file name does not depend on the system's narrow encoding.
  const std::string problem = ExportJournalCsv(session_.program().journalFolder(), filter.filter,
                                               std::filesystem::path(file.toStdU16String()));
  const RackWords& words = session_.words();
  const std::int32_t language = session_.language();
  // An empty problem text is the sign of success, here and in the value returned.
  note_->setText(problem.empty()
                     ? Utf8(words.Text(RackWord::ExportDone, language)) + ": " + file
                     : Utf8(words.Text(RackWord::ExportFailed, language)) + ": " + Utf8(problem));
  note_->setAccessibleName(note_->text());
  return problem.empty();
}

void RackJournalDialog::AskAndExport() {
  // A cancelled dialog gives an empty name, and nothing is written.
  const QString file = QFileDialog::getSaveFileName(
      this, export_->text(), QStringLiteral("korvel-journal.csv"), QStringLiteral("CSV (*.csv)"));
  if (!file.isEmpty())
    ExportTo(file);
}

}  // namespace korvel

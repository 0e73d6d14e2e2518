// The rack window's journal view: the journal newest first, filtered by serial number and
// date, and "Export CSV..." writing the same CSV as korvel-cli journal --csv.
#pragma once

#include <QDialog>
#include <QString>

#include "core/rack_session.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace korvel {

class RackJournalDialog final : public QDialog {
  Q_OBJECT

 public:
  RackJournalDialog(RackSession& session, QWidget* parent);

  QTableWidget* table() const { return table_; }
  QLineEdit* serialFilter() const { return serial_; }
  QLineEdit* dateFilter() const { return date_; }
  // Reads the journal again with the filter as it stands.
  void Reload();
  // Writes the filtered journal as CSV to `file`; true when done.
  bool ExportTo(const QString& file);
  void Relabel();

 private:
  void AskAndExport();

  RackSession& session_;
  QLabel* serialLabel_ = nullptr;
  QLineEdit* serial_ = nullptr;
  QLabel* dateLabel_ = nullptr;
  QLineEdit* date_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* close_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* note_ = nullptr;
};

}  // namespace korvel

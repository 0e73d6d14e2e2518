// The rack window, "KORVEL V5 Rack": every port of this machine in one table, found at once
// and worked on together. All it knows of the modules and their operations is the core's
// RackSession; this turns its rows into table cells and the user's input into its calls.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/program.h"
#include "core/rack_session.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace korvel {

class RackJournalDialog;

class RackWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit RackWindow(Program& program, QWidget* parent = nullptr);
  ~RackWindow() override;

  RackSession& session() { return *session_; }
  QTableWidget* table() const { return table_; }
  // The journal view, once opened.
  RackJournalDialog* journal() const { return journal_; }

  // The buttons' work, as a click does it.
  void FindAll();
  void SetBaudRate();
  void Clear();
  void ReadCards();
  void Stop();
  void OpenJournal();
  void SelectLanguage(std::int32_t index);
  // The selected rows' ports.
  std::vector<std::int32_t> SelectedPorts() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  void Relabel();
  void Drain();
  void ShowRow(std::size_t position);
  void ShowAll();
  void Say(const QString& text);
  QString Word(RackWord word) const;

  std::unique_ptr<RackSession> session_;
  QTableWidget* table_ = nullptr;
  QPushButton* findAll_ = nullptr;
  QCheckBox* everySetting_ = nullptr;
  QComboBox* setting_ = nullptr;
  QPushButton* setBaud_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* readCards_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* journalButton_ = nullptr;
  std::vector<QPushButton*> languages_;
  QLabel* message_ = nullptr;
  RackJournalDialog* journal_ = nullptr;
  bool ascending_ = true;
};

}  // namespace korvel

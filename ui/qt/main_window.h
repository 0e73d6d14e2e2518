// The main window in Qt: the controls of the form's table as widgets, the events that
// reach them handed to the form, and what the form asks of them done.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "core/main_form.h"
#include "core/program.h"
#include "ui/qt/widgets.h"

namespace korvel {

class TfrmModule : public QWidget, public NativeControls {
  Q_OBJECT

 public:
  // Builds the window and its controls, then runs FormCreate.
  explicit TfrmModule(Program& program, QWidget* parent = nullptr);
  ~TfrmModule() override;

  // Controls, in declaration order; each also carries its name as objectName.
  BitmapButton* btnScan;
  Panel* pnSerial;
  QLabel* lblBaudRate;
  QComboBox* cmbBaudRate;
  BitmapButton* btnBaudRate;
  Panel* pnVersion;
  Panel* pnMsg;
  Shape* shComm;
  QTimer* tmrBusy;
  BitmapButton* btnExit;
  BitmapButton* btnEng;
  BitmapButton* btnGB;
  BitmapButton* btnBIG5;
  Panel* pnCustomer;
  BitmapButton* btnClear;
  QCheckBox* chkLock;
  BitmapButton* btnReadCard;

  // The handlers and the state; the observer of the operations they run.
  MainForm& form() { return form_; }

  // Catalogue bytes in the current language as the text that shows.
  QString Display(const std::string& bytes) const;
  // Puts catalogue bytes on a panel, label or button, or in the window's title bar.
  void SetCaption(QWidget& control, const std::string& bytes);

  // What the form asks of the widgets.
  void SetCaption(Control control, const std::string& bytes) override;
  void SetEnabled(Control control, bool enabled) override;
  bool IsEnabled(Control control) const override;
  // The lamp's brush or a panel's background.
  void SetColour(Control control, Colour colour) override;
  std::int32_t ListIndex() const override;
  void SetListIndex(std::int32_t index) override;
  bool LockChecked() const override;
  void AddListEntry(const std::string& text) override;
  void SetLockChecked(bool checked) override;
  void StartBusyTimer() override;
  void StopBusyTimer() override;
  bool BusyTimerRunning() const override;
  // Says so by windowEnabledChanged; the event filter holds the input back.
  void SetWindowEnabled(bool enabled) override;
  void SetCursor(ScreenCursor cursor) override;
  void PaintNow() override;
  // Handles all pending events once.
  void ProcessMessages() override;
  void ShowError(const std::string& message) override;
  // No close box; Exit closes the window.
  void RemoveCloseEntry() override;
  void Close() override;
  // The fonts of the controls that show the language's texts.
  void UseLanguage(std::int32_t languageIndex) override;
  // The widget's tooltip and accessible description.
  void SetNote(Control control, const std::string& bytes) override;

 signals:
  // After the window's Enabled has changed.
  void windowEnabledChanged(bool enabled);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* Widget(Control control) const;
  void CreateControls();
  void Style(QWidget& control, const ControlRow& row);
  void ConnectHandlers();
  void SetTabOrder();
  void CentreOnDesktop();

  Program& program_;
  MainForm form_;
  // The widget of each control, in declaration order, and the window last.
  std::array<QWidget*, kControlCount + 1> widgets_{};
  bool centred_ = false;
};

}  // namespace korvel

// The main window: its seventeen controls, their handlers, the busy state with
// the blinking lamp, the outcome signal and the language relabelling.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

#include "core/languages.h"
#include "core/module_view.h"
#include "core/program.h"
#include "ui/qt/widgets.h"

namespace korvel {

class TfrmModule : public QWidget, public ModuleView {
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
  TagTimer* tmrBusy;
  BitmapButton* btnExit;
  BitmapButton* btnEng;
  BitmapButton* btnGB;
  BitmapButton* btnBIG5;
  Panel* pnCustomer;
  BitmapButton* btnClear;
  QCheckBox* chkLock;
  BitmapButton* btnReadCard;

  // Handlers, in declaration order.
  void btnScanClick();
  void btnBaudRateClick();
  void FormCreate();
  void tmrBusyTimer();
  void btnClearClick();
  void btnExitClick();
  void btnEngClick();
  void btnGBClick();
  void btnBIG5Click();
  void FormShow();
  void btnReadCardClick();

  // The view the operations drive.
  void ShowText(InfoPanel panel, const std::string& bytes) override;
  std::int32_t ListIndex() const override;
  void SetListIndex(std::int32_t index) override;
  bool LockChecked() const override;
  // Busy state: only 1 means on.
  void SetBusy(std::uint8_t on) override;
  // The window's Enabled: while false no control takes a click or a key, yet none
  // of them looks any different.
  void SetWindowEnabled(bool enabled) override;
  void SetCursor(ScreenCursor cursor) override;
  void ShowLamp(Outcome outcome) override;
  void SetCardFlash(bool on) override;
  void SetReadCardCaption(const std::string& bytes) override;
  // btnScan, btnBaudRate, btnClear, cmbBaudRate and btnExit, in this order.
  void SetOtherControlsEnabled(bool enabled) override;
  bool OtherControlsEnabled() const override;
  // Handles all pending window messages once.
  void ProcessMessages() override;
  void ShowError(const std::string& message) override;

  bool WindowEnabled() const { return windowEnabled_; }
  // Lamp yellow and the high tone, or lamp red and the low tone; returns once the
  // tone has sounded.
  void SignalOutcome(Outcome outcome);
  bool OperationRunning() const { return program_.OperationRunning; }

  // Message `row` in the current language, as stored bytes.
  const std::string& Message(int row) const { return program_.Message(row); }
  // Catalogue bytes in the current language as the text that shows.
  QString Display(const std::string& bytes) const;
  // Puts catalogue bytes on a panel, label or button, or in the window's title bar.
  void SetCaption(QWidget& control, const std::string& bytes);

  void SaveLanguageFlag();

  Program& program() { return program_; }
  // The serial number of the module found last.
  const std::string& moduleSerial() const { return program_.ModuleSerial; }

 signals:
  // After the window's Enabled has changed.
  void windowEnabledChanged(bool enabled);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void CreatePanels();
  void CreateButtons();
  void ConnectHandlers();
  void SetTabOrder();
  void SelectLanguage(const Language& language);
  void CentreOnDesktop();

  Program& program_;
  bool windowEnabled_ = true;
  bool centred_ = false;
};

}  // namespace korvel

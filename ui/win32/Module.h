// The main window as a native Win32 window: its seventeen controls, their handlers,
// the busy state with the blinking lamp, the outcome signal and the language
// relabelling. The operations themselves are the core's.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/languages.h"
#include "core/module_view.h"
#include "core/program.h"
#include "ui/win32/application_window.h"
#include "ui/win32/look.h"
#include "ui/win32/pictures.h"

namespace korvel::win32 {

// tmrBusy: a window timer, and the blink phase its handler keeps.
struct TagTimer {
  bool enabled = false;
  int Tag = 0;
};

// A panel's colours and the bevels inside its 2-pixel sunken border.
struct PanelLook {
  COLORREF color;
  COLORREF fontColor;
  bool raisedOuter;   // the default raised outer bevel; otherwise spacing only
  bool loweredInner;  // a lowered inner bevel
  int borderWidth;    // the gap between outer and inner bevel
};

// The window procedure of the status lamp's class: it paints the lamp in the colour
// its window gives.
LRESULT CALLBACK LampWindowProc(HWND lamp, UINT message, WPARAM wParam, LPARAM lParam);

class TfrmModule final : public ModuleView {
 public:
  // Builds the window, hidden and owned by `application`, and its controls, then runs
  // FormCreate. Raises std::runtime_error when Windows gives no window.
  TfrmModule(Program& program, ApplicationWindow& application);
  ~TfrmModule() override;
  TfrmModule(const TfrmModule&) = delete;
  TfrmModule& operator=(const TfrmModule&) = delete;

  HWND Handle() const { return hwnd_; }
  // The first show centres the window and labels it (FormShow) before it appears.
  void Show(int showCommand);
  // The window class's procedure; the window's object comes with WM_NCCREATE.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Keyboard navigation between the controls (Tab, Enter on the default button);
  // true when `message` was used up.
  bool PreTranslate(MSG& message);

  // Controls, in declaration order.
  HWND btnScan = nullptr;
  HWND pnSerial = nullptr;
  HWND lblBaudRate = nullptr;
  HWND cmbBaudRate = nullptr;
  HWND btnBaudRate = nullptr;
  HWND pnVersion = nullptr;
  HWND pnMsg = nullptr;
  HWND shComm = nullptr;
  TagTimer tmrBusy;
  HWND btnExit = nullptr;
  HWND btnEng = nullptr;
  HWND btnGB = nullptr;
  HWND btnBIG5 = nullptr;
  HWND pnCustomer = nullptr;
  HWND btnClear = nullptr;
  HWND chkLock = nullptr;
  HWND btnReadCard = nullptr;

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
  void SetBusy(std::uint8_t on) override;
  // EnableWindow on the window itself: no input reaches any control, none is greyed.
  void SetWindowEnabled(bool enabled) override;
  void SetCursor(ScreenCursor cursor) override;
  void ShowLamp(Outcome outcome) override;
  void SetCardFlash(bool on) override;
  void SetReadCardCaption(const std::string& bytes) override;
  // btnScan, btnBaudRate, btnClear, cmbBaudRate and btnExit, in this order.
  void SetOtherControlsEnabled(bool enabled) override;
  bool OtherControlsEnabled() const override;
  void ProcessMessages() override;
  void ShowError(const std::string& message) override;

  COLORREF LampColor() const { return lampColor_; }
  const PanelLook& LookOf(HWND panel) const;
  void SaveLanguageFlag();

 private:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnColor(HDC dc, HWND control);
  void OnMeasureItem(MEASUREITEMSTRUCT& item);
  bool OnActivate(bool active);
  void OnClick(int id, HWND control);
  void SelectLanguage(const Language& language);
  void SetCaption(HWND control, const std::string& bytes);

  // module_layout.cpp
  void CreateControls();
  void CreateButtons();
  void CreatePanels();
  void SetPictures();
  void Layout();
  void ApplyFonts();
  void ResetLooks();
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void CentreOnDesktop();
  void RemoveCloseEntry();

  // drawing.cpp
  void DrawItem(const DRAWITEMSTRUCT& item);
  void DrawPanel(const DRAWITEMSTRUCT& item);
  void DrawLanguageButton(const DRAWITEMSTRUCT& item);
  void DrawListEntry(const DRAWITEMSTRUCT& item);

  Program& program_;
  ApplicationWindow& application_;
  HWND hwnd_ = nullptr;
  Scale scale_;
  bool windowEnabled_ = true;
  bool shown_ = false;
  HWND lastFocus_ = nullptr;
  ScreenCursor cursor_ = ScreenCursor::Default;
  COLORREF lampColor_ = clRed;
  // Message, serial, version and customer panel, as InfoPanel counts them.
  std::array<PanelLook, 4> looks_{};
  std::int32_t fontLanguage_ = -1;
  // Fonts of the current language, and of English for the texts that never change.
  FontHandle windowFont_, infoFont_, labelFont_, customerFont_, smallFont_;
  FontHandle latinWindowFont_, latinLabelFont_;
  IconHandle magnifier_, exitDoor_, simplified_, traditional_;
};

}  // namespace korvel::win32

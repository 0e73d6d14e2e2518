// The main window as a native Win32 window: the controls of the form's table as child
// windows, the messages that reach them handed to the form, and what the form asks of
// them done. Panels, lamp and list are drawn by the window itself.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/main_form.h"
#include "core/program.h"
#include "ui/win32/application_window.h"
#include "ui/win32/control_note.h"
#include "ui/win32/look.h"
#include "ui/win32/pictures.h"

namespace korvel::win32 {

// A panel's colours and the bevels inside its 2-pixel sunken border.
struct PanelLook {
  COLORREF color;
  COLORREF fontColor;
  bool raisedOuter;   // the default raised outer bevel; otherwise spacing only
  bool loweredInner;  // a lowered inner bevel
  int borderWidth;    // the gap between outer and inner bevel
};

// A closed drop-down list draws its field inside a frame this many pixels high above and
// below: the field is the list's height in the table less the frame.
inline constexpr int kListFrame = 3;
constexpr int ListFieldHeight() {
  return RowOf(Control::cmbBaudRate).place.height - 2 * kListFrame;
}

// The window procedure of the status lamp's class: it paints the lamp in the colour
// its window gives.
LRESULT CALLBACK LampWindowProc(HWND lamp, UINT message, WPARAM wParam, LPARAM lParam);

class TfrmModule final : public NativeControls {
 public:
  // Builds the window, hidden and owned by `application`, and its controls, then runs
  // FormCreate. Raises std::runtime_error when Windows gives no window.
  TfrmModule(Program& program, ApplicationWindow& application);
  ~TfrmModule() override;
  TfrmModule(const TfrmModule&) = delete;
  TfrmModule& operator=(const TfrmModule&) = delete;

  HWND Handle() const { return hwnd_; }
  // The child window of `control`; the window itself for frmModule, none for tmrBusy.
  HWND Handle(Control control) const { return controls_[static_cast<std::size_t>(control)]; }
  MainForm& form() { return form_; }
  // The first show centres the window and labels it (FormShow) before it appears.
  void Show(int showCommand);
  // The window class's procedure; the window's object comes with WM_NCCREATE.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Keyboard navigation between the controls (Tab, and Enter as both windows take it);
  // true when `message` was used up.
  bool PreTranslate(MSG& message);

  // What the form asks of the child windows: texts in the language's code page,
  // EnableWindow, and the colours the window paints itself.
  void SetCaption(Control control, const std::string& bytes) override;
  void SetEnabled(Control control, bool enabled) override;
  bool IsEnabled(Control control) const override;
  void SetColour(Control control, Colour colour) override;
  // Fonts in the language's character set.
  void UseLanguage(std::int32_t languageIndex) override;
  // A tooltip on the control, and its accessible description.
  void SetNote(Control control, const std::string& bytes) override;
  // The tooltip window of the notes (for a driver that reads them back).
  HWND NoteWindow() const { return notes_.TooltipWindow(); }
  // tmrBusy is the window's timer kBusyTimer.
  void StartBusyTimer() override;
  void StopBusyTimer() override;
  bool BusyTimerRunning() const override { return busyTimer_; }
  // The list's CB_ selection and the box's BM_ check.
  std::int32_t ListIndex() const override;
  void SetListIndex(std::int32_t index) override;
  bool LockChecked() const override;
  void AddListEntry(const std::string& text) override;
  void SetLockChecked(bool checked) override;
  // EnableWindow on the window itself: no input reaches any control, none is greyed.
  void SetWindowEnabled(bool enabled) override;
  // Kept for WM_SETCURSOR, which would put the arrow back over the window.
  void SetCursor(ScreenCursor cursor) override;
  void PaintNow() override;
  // Exit destroys the window; the window menu has lost its Close.
  void Close() override;
  void RemoveCloseEntry() override;
  // Peeks and dispatches; a WM_QUIT is posted again for the application's loop.
  void ProcessMessages() override;
  void ShowError(const std::string& message) override;

  COLORREF LampColor() const { return lampColor_; }
  const PanelLook& LookOf(HWND panel) const;

 private:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnColor(HDC dc, HWND control);
  void OnMeasureItem(MEASUREITEMSTRUCT& item);
  bool OnActivate(bool active);

  // main_window_layout.cpp
  void CreateControls();
  void CreateControl(const ControlRow& row);
  void Layout();
  void ApplyFonts(std::int32_t languageIndex);
  // The buttons' pictures drawn at the window's resolution.
  void ApplyPictures();
  void ResetLooks();
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void CentreOnDesktop();

  // drawing.cpp
  void DrawItem(const DRAWITEMSTRUCT& item);
  void DrawPanel(const DRAWITEMSTRUCT& item);
  void DrawLanguageButton(const DRAWITEMSTRUCT& item);
  void DrawListEntry(const DRAWITEMSTRUCT& item);

  Program& program_;
  ApplicationWindow& application_;
  MainForm form_;
  HWND hwnd_ = nullptr;
  // The window of each control, in declaration order, and the window itself last.
  std::array<HWND, kControlCount + 1> controls_{};
  Scale scale_;
  bool busyTimer_ = false;
  bool shown_ = false;
  HWND lastFocus_ = nullptr;
  ScreenCursor cursor_ = ScreenCursor::Default;
  COLORREF lampColor_ = ToColorref(RowOf(Control::shComm).colour);
  // Message, serial, version and customer panel, as InfoPanel counts them.
  std::array<PanelLook, kInfoPanels.size()> looks_{};
  std::int32_t fontLanguage_ = -1;
  // Each control's font, for its language or for the Latin texts that never change.
  std::array<FontHandle, kControlCount> fonts_;
  std::array<IconHandle, kControlCount> pictures_;
  ControlNotes notes_;
};

}  // namespace korvel::win32

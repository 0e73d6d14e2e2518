// Building the main window from the form's table: each control as a child window at its
// place, with its font, colours, picture and keyboard order, scaled to the screen.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "core/error_display.h"
#include "core/window_behaviour.h"
#include "core/window_look.h"
#include "platform/line_setting.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/main_window.h"
#include "ui/win32/text.h"
#include "ui/win32/window_class.h"

namespace korvel::win32 {
namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void RegisterClasses() {
  RegisterWindowClass(kWindowClass, TfrmModule::WindowProc, SchemeBrush(kWindowColour), true);
  RegisterWindowClass(kLampClass, LampWindowProc, nullptr, false);
}

bool HasChildren(Control control) {
  return std::any_of(kControls.begin(), kControls.end(),
                     [control](const ControlRow& row) { return row.parent == control; });
}

// The window class and style of a control of `row`'s kind.
std::pair<const wchar_t*, DWORD> ClassAndStyle(const ControlRow& row) {
  const DWORD panel = SS_OWNERDRAW | SS_NOPREFIX;
  switch (row.kind) {
    case ControlKind::Button:
      if (row.control == kDefaultButton)
        return {WC_BUTTONW, BS_DEFPUSHBUTTON | WS_TABSTOP};
      // Coloured text needs a button drawn by the window itself.
      if (FixedRgb(row.fontColour))
        return {WC_BUTTONW, BS_OWNERDRAW | WS_TABSTOP};
      return {WC_BUTTONW, (row.designCaption.empty() ? BS_ICON : BS_PUSHBUTTON) | WS_TABSTOP};
    case ControlKind::Panel:
      // Owner-drawn statics: drawn with their bevels, read as text by UI Automation.
      return {WC_STATICW, panel | (HasChildren(row.control) ? WS_CLIPCHILDREN : 0)};
    case ControlKind::Label:
      return {WC_STATICW, (row.alignRight ? SS_RIGHT : SS_LEFT) | SS_NOPREFIX};
    case ControlKind::List:
      return {WC_COMBOBOXW,
              CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP};
    case ControlKind::CheckBox:
      return {WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP};
    case ControlKind::Shape:
      return {kLampClass, 0};
    case ControlKind::Timer:
      break;
  }
  return {nullptr, 0};
}

}  // namespace

TfrmModule::TfrmModule(Program& program, ApplicationWindow& application)
    : program_(program), application_(application), form_(program, *this) {
  RegisterClasses();
  // Owned by the application window, which has the taskbar entry instead of this one.
  CreateWindowExW(0, kWindowClass, WideFromUtf8(kApplicationTitle).c_str(), kWindowStyle,
                  CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, application.Handle(), nullptr, Instance(),
                  this);
  if (hwnd_ == nullptr)
    throw std::runtime_error("Cannot create the main window");
  application.SetMainWindow(hwnd_);
  scale_.dpi = WindowDpi(hwnd_);
  ResetLooks();
  CreateControls();
  SetDesignStates(*this);
  ApplyFonts(program_.LanguageIndex);
  ApplyPictures();
  Layout();
  // While a transaction waits for reply bytes the window keeps repainting, its timer
  // keeps ticking and, where it is enabled, it takes clicks.
  program_.link().SetMessagePump([this] { ProcessMessages(); });
  form_.FormCreate();
}

TfrmModule::~TfrmModule() {
  program_.link().SetMessagePump({});
  if (hwnd_ != nullptr)
    DestroyWindow(hwnd_);
}

void TfrmModule::CreateControls() {
  controls_[static_cast<std::size_t>(Control::frmModule)] = hwnd_;
  // In the keyboard's order: the dialog manager's Tab follows the order of making.
  for (const ControlRow* row : RowsInTabOrder())
    CreateControl(*row);
  notes_.Attach(hwnd_);
}

void TfrmModule::CreateControl(const ControlRow& row) {
  const auto [windowClass, style] = ClassAndStyle(row);
  if (windowClass == nullptr)
    return;
  // Picture-only buttons: their window texts, the words the pictures show, are their names.
  const std::wstring text =
      WideFromUtf8(std::string(row.designCaption.empty() ? row.accessibleName : row.designCaption));
  const auto index = static_cast<std::size_t>(row.control);
  controls_[index] = CreateWindowExW(
      0, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, Handle(row.parent),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlIdOf(row.control))), Instance(), nullptr);
}

void TfrmModule::ApplyPictures() {
  for (const ControlRow& row : kControls) {
    if (row.picture == Picture::None || Handle(row.control) == nullptr)
      continue;
    const auto index = static_cast<std::size_t>(row.control);
    IconHandle picture = PictureIcon(row.picture, scale_.Factor());
    SendMessageW(Handle(row.control), BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(picture.get()));
    pictures_[index] = std::move(picture);
  }
}

void TfrmModule::ResetLooks() {
  for (std::size_t i = 0; i < kInfoPanels.size(); ++i) {
    const ControlRow& row = RowOf(kInfoPanels[i]);
    looks_[i] = PanelLook{.color = ToColorref(row.colour),
                          .fontColor = ToColorref(row.fontColour),
                          .raisedOuter = row.bevels.outer == Bevel::Raised,
                          .loweredInner = row.bevels.inner == Bevel::Lowered,
                          .borderWidth = row.bevels.borderWidth};
  }
}

void TfrmModule::Layout() {
  for (const ControlRow& row : kControls) {
    if (Handle(row.control) == nullptr || row.kind == ControlKind::Timer)
      continue;
    // A drop-down list's window holds its opened list too.
    int height = row.place.height;
    if (row.kind == ControlKind::List)
      height += static_cast<int>(std::size(LineSettingTable)) * kListEntryHeight + 2;
    SetWindowPos(Handle(row.control), nullptr, scale_(row.place.left), scale_(row.place.top),
                 scale_(row.place.width), scale_(height), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const HWND list = Handle(Control::cmbBaudRate);
  SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), scale_(ListFieldHeight()));
  SendMessageW(list, CB_SETITEMHEIGHT, 0, scale_(kListEntryHeight));
}

void TfrmModule::ApplyFonts(std::int32_t languageIndex) {
  for (const ControlRow& row : kControls) {
    const HWND control = Handle(row.control);
    if (control == nullptr || row.kind == ControlKind::Shape)
      continue;
    const auto index = static_cast<std::size_t>(row.control);
    FontHandle font = MakeFont(row.font, TextLanguage(row, languageIndex), scale_);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    fonts_[index] = std::move(font);
  }
  fontLanguage_ = languageIndex;
}

void TfrmModule::OnDpiChanged(UINT dpi, const RECT& suggested) {
  scale_.dpi = dpi;
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyFonts(fontLanguage_);
  ApplyPictures();
  Layout();
}

void TfrmModule::Show(int showCommand) {
  if (!shown_) {
    shown_ = true;
    CentreOnDesktop();
    form_.FormShow();
  }
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  if (GetFocus() == nullptr || !IsChild(hwnd_, GetFocus()))
    SetFocus(Handle(kDefaultButton));
}

void TfrmModule::CentreOnDesktop() {
  RECT frame{0, 0, scale_(kClientWidth), scale_(kClientHeight)};
  AdjustFrameForDpi(frame, kWindowStyle, scale_.dpi);
  MONITORINFO desktop{};
  desktop.cbSize = sizeof desktop;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &desktop);
  const RECT& area = desktop.rcWork;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmModule::RemoveCloseEntry() {
  // The last entry of the window menu is Close; the separator above it stays.
  HMENU menu = GetSystemMenu(hwnd_, FALSE);
  const int count = GetMenuItemCount(menu);
  if (count > 0)
    RemoveMenu(menu, static_cast<UINT>(count - 1), MF_BYPOSITION | MF_DISABLED);
  DrawMenuBar(hwnd_);
}

}  // namespace korvel::win32

// Building the main window from the form's table: each control as a child window at its
// place, with its font, colours, picture and keyboard order, scaled to the screen.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "core/error_display.h"
#include "platform/line_setting.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/main_window.h"
#include "ui/win32/resources.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The height of a drop-down list includes its opened list: every entry at this height.
constexpr int kListEntryHeight = 20;
// The closed field's own entry height, which makes the box 28 high.
constexpr int kListFieldHeight = 22;

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

void RegisterClasses() {
  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  if (GetClassInfoExW(Instance(), kWindowClass, &window))
    return;
  window.lpfnWndProc = TfrmModule::WindowProc;
  window.hInstance = Instance();
  window.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(kApplicationIcon));
  window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window.lpszClassName = kWindowClass;
  RegisterClassExW(&window);
  WNDCLASSEXW lamp{};
  lamp.cbSize = sizeof lamp;
  lamp.lpfnWndProc = LampWindowProc;
  lamp.hInstance = Instance();
  lamp.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  lamp.lpszClassName = kLampClass;
  RegisterClassExW(&lamp);
}

// The icon maker of each Picture, in the enum's order.
constexpr std::array<IconHandle (*)(), 5> kPictureIcons = {
    nullptr, MagnifierPicture, ExitPicture, SimplifiedChinesePicture, TraditionalChinesePicture};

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
  ApplyFonts(program_.LanguageIndex);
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
  // The keyboard's controls first, in its order: the dialog manager's Tab follows it.
  std::vector<const ControlRow*> order;
  for (const ControlRow& row : kControls)
    order.push_back(&row);
  std::stable_sort(order.begin(), order.end(), [](const ControlRow* a, const ControlRow* b) {
    return (a->tabOrder == 0 ? 1000 : a->tabOrder) < (b->tabOrder == 0 ? 1000 : b->tabOrder);
  });
  for (const ControlRow* row : order)
    CreateControl(*row);
  for (const char* setting : LineSettingTable) {
    const std::wstring entry(setting, setting + std::char_traits<char>::length(setting));
    SendMessageW(Handle(Control::cmbBaudRate), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(entry.c_str()));
  }
  SetListIndex(kDefaultLineSettingIndex);
  SendMessageW(Handle(Control::chkLock), BM_SETCHECK,
               kLockCheckedAtStart ? BST_CHECKED : BST_UNCHECKED, 0);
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
  if (row.picture != Picture::None) {
    pictures_[index] = kPictureIcons[static_cast<std::size_t>(row.picture)]();
    SendMessageW(controls_[index], BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(pictures_[index].get()));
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
    int height = row.place.height;
    if (row.kind == ControlKind::List)
      height += static_cast<int>(std::size(LineSettingTable)) * kListEntryHeight + 2;
    SetWindowPos(Handle(row.control), nullptr, scale_(row.place.left), scale_(row.place.top),
                 scale_(row.place.width), scale_(height), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const HWND list = Handle(Control::cmbBaudRate);
  SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), scale_(kListFieldHeight));
  SendMessageW(list, CB_SETITEMHEIGHT, 0, scale_(kListEntryHeight));
}

void TfrmModule::ApplyFonts(std::int32_t languageIndex) {
  for (const ControlRow& row : kControls) {
    const HWND control = Handle(row.control);
    if (control == nullptr || row.kind == ControlKind::Shape)
      continue;
    const auto index = static_cast<std::size_t>(row.control);
    FontHandle font = MakeFont(row.font, row.languageFont ? languageIndex : 0, scale_);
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

// Building the main window: its controls at their places, with their fonts, colours,
// pictures and keyboard order, scaled to the screen's resolution.
#include <windows.h>

#include <commctrl.h>

#include <stdexcept>

#include "core/error_display.h"
#include "platform/line_setting.h"
#include "ui/win32/Module.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/resources.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

// Creates the window and its child controls at zero size, then gives them pictures, fonts and
// places in separate passes. The constructor runs these passes in a fixed order: the handles must
// exist before anything is sent to them, and scale_ must hold the window's DPI before fonts and
// places are worked out. A DPI change updates scale_ and repeats only the font and place passes.
// The first Show sizes and centres the frame before anything becomes visible.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The client area just encloses kPlaces: the widest controls end at 8 + 441 = 449, leaving 10 to
// the right edge, and btnExit ends at 376 + 41 = 417, leaving 8 below.
constexpr int kClientWidth = 459;
constexpr int kClientHeight = 425;

// Where each control sits, in layout pixels relative to its parent's client area.
struct Place {
  // A pointer to member rather than a handle, so the table can be constexpr although the windows
  // are made at run time; Layout resolves it with this->*.
  HWND TfrmModule::*control;
  int left, top, width, height;
};
// A control missing from this table keeps the zero size Child gave it and stays invisible. The row
// order has no effect on Tab, which follows the order of creation.
constexpr Place kPlaces[] = {
    {&TfrmModule::pnMsg, 8, 4, 441, 40},
    {&TfrmModule::shComm, 406, 8, 23, 20},  // inside pnMsg
    {&TfrmModule::pnSerial, 8, 48, 169, 33},
    {&TfrmModule::pnVersion, 184, 48, 265, 33},
    {&TfrmModule::btnScan, 8, 88, 441, 41},
    {&TfrmModule::lblBaudRate, 8, 141, 217, 22},
    // The height of a drop-down list includes its opened list: twelve entries of 20.
    {&TfrmModule::cmbBaudRate, 232, 136, 193, 28 + 12 * 20 + 2},
    {&TfrmModule::chkLock, 432, 140, 17, 17},
    {&TfrmModule::btnBaudRate, 8, 166, 441, 43},
    {&TfrmModule::pnCustomer, 8, 216, 441, 28},
    {&TfrmModule::btnClear, 8, 248, 441, 41},
    {&TfrmModule::btnReadCard, 8, 296, 441, 41},
    {&TfrmModule::btnEng, 8, 344, 137, 24},
    {&TfrmModule::btnGB, 152, 344, 145, 24},
    {&TfrmModule::btnBIG5, 304, 344, 145, 24},
    {&TfrmModule::btnExit, 8, 376, 441, 41},
};

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

// Safe to repeat: once kWindowClass is known for this instance, the early return skips both
// registrations. The lamp class must therefore be registered in the same pass as the window class.
void RegisterClasses() {
  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  if (GetClassInfoExW(Instance(), kWindowClass, &window))
    return;
  window.lpfnWndProc = TfrmModule::WindowProc;
  window.hInstance = Instance();
  window.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(kApplicationIcon));
  window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A class background given as a system colour index must be one higher than the index, so that
  // index 0 can be told from no brush.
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

// Position and size stay zero until Layout runs. For a child window the menu argument carries the
// control id, hence the cast by way of INT_PTR.
HWND Child(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id) {
  return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

}  // namespace

// The result of CreateWindowExW is dropped: the window procedure receives `this` as the creation
// parameter, and hwnd_ is expected to be set by the time the call returns. FormCreate runs last,
// when the controls are complete and the message pump is in place.
TfrmModule::TfrmModule(Program& program, ApplicationWindow& application)
    : program_(program), application_(application) {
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
  SetPictures();
  ApplyFonts();
  Layout();
  // While a transaction waits for reply bytes the window keeps repainting, its timer
  // keeps ticking and, where it is enabled, it takes clicks.
  program_.link().SetMessagePump([this] { ProcessMessages(); });
  FormCreate();
}

// The pump's lambda captures `this`, so it is removed first; otherwise the link could call into a
// destroyed object.
TfrmModule::~TfrmModule() {
  program_.link().SetMessagePump({});
  if (hwnd_ != nullptr)
    DestroyWindow(hwnd_);
}

void TfrmModule::CreateControls() {
  // Created in keyboard order: the dialog manager's Tab follows it.
  CreateButtons();
  CreatePanels();
  lblBaudRate = Child(hwnd_, WC_STATICW, L"Baud Rate :", SS_RIGHT | SS_NOPREFIX, kLblBaudRate);
  // Entries keep the table's order because the list has no CBS_SORT, so a list index is also an
  // index into LineSettingTable. The range constructor widens char by char, which is right for
  // ASCII only. With CBS_HASSTRINGS the list copies the text, so `entry` may go out of scope.
  for (const char* setting : LineSettingTable) {
    const std::wstring entry(setting, setting + std::char_traits<char>::length(setting));
    SendMessageW(cmbBaudRate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
  SetListIndex(kDefaultLineSettingIndex);
  SendMessageW(chkLock, BM_SETCHECK, BST_CHECKED, 0);
}

// The order of these calls is the Tab order and differs from the order on screen: btnExit, the
// lowest button, comes fourth, straight after btnBaudRate. Moving a line changes keyboard
// navigation.
void TfrmModule::CreateButtons() {
  const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
  btnScan = Child(hwnd_, WC_BUTTONW, L"&Scan Module", BS_DEFPUSHBUTTON | WS_TABSTOP, kBtnScan);
  cmbBaudRate =
      Child(hwnd_, WC_COMBOBOXW, L"",
            CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP,
            kCmbBaudRate);
  btnBaudRate = Child(hwnd_, WC_BUTTONW, L"Set Module &Baud Rate (Reset)", push, kBtnBaudRate);
  btnExit = Child(hwnd_, WC_BUTTONW, L"&Exit", push, kBtnExit);
  // Red text needs a button drawn by the window itself.
  btnEng = Child(hwnd_, WC_BUTTONW, L"English", BS_OWNERDRAW | WS_TABSTOP, kBtnEng);
  // Picture-only buttons: their window texts, the words the pictures show, are their names.
  btnGB = Child(hwnd_, WC_BUTTONW, L"\u7C21\u4F53", BS_ICON | WS_TABSTOP, kBtnGB);
  btnBIG5 = Child(hwnd_, WC_BUTTONW, L"\u7E41\u9AD4", BS_ICON | WS_TABSTOP, kBtnBIG5);
  btnClear = Child(hwnd_, WC_BUTTONW, L"&Clear Customer Register", push, kBtnClear);
  chkLock = Child(hwnd_, WC_BUTTONW, L"chkLock", BS_AUTOCHECKBOX | WS_TABSTOP, kChkLock);
  btnReadCard = Child(hwnd_, WC_BUTTONW, L"&Read Card", push, kBtnReadCard);
}

void TfrmModule::CreatePanels() {
  // Owner-drawn statics: drawn with their bevels, read as text by UI Automation.
  const DWORD panel = SS_OWNERDRAW | SS_NOPREFIX;
  // Must exist before shComm, whose parent it is. WS_CLIPCHILDREN keeps the panel's own drawing
  // from painting over the lamp.
  pnMsg = Child(hwnd_, WC_STATICW, L"Start Scan Module", panel | WS_CLIPCHILDREN, kPnMsg);
  shComm = Child(pnMsg, kLampClass, L"Status lamp", 0, kShComm);
  pnSerial = Child(hwnd_, WC_STATICW, L"S/N : ________", panel, kPnSerial);
  pnVersion = Child(hwnd_, WC_STATICW, L"VER : ________________", panel, kPnVersion);
  pnCustomer =
      Child(hwnd_, WC_STATICW, L"Customer : ******************************", panel, kPnCustomer);
}

// Entries are positional: the first has its own look and the other three share one. The system
// colours are fetched by calls, so running this again picks up their current values.
void TfrmModule::ResetLooks() {
  const PanelLook info{.color = clHighlight(),
                       .fontColor = clYellow,
                       .raisedOuter = true,
                       .loweredInner = false,
                       .borderWidth = 0};
  looks_ = {PanelLook{.color = clActiveCaption(),
                      .fontColor = clWhite,
                      .raisedOuter = false,
                      .loweredInner = true,
                      .borderWidth = 1},
            info, info, info};
}

// BM_SETIMAGE does not hand over ownership of an icon, so the members must keep the icons alive as
// long as the buttons show them.
void TfrmModule::SetPictures() {
  magnifier_ = MagnifierPicture();
  exitDoor_ = ExitPicture();
  simplified_ = SimplifiedChinesePicture();
  traditional_ = TraditionalChinesePicture();
  const std::pair<HWND, HICON> pictures[] = {{btnScan, magnifier_.get()},
                                             {btnExit, exitDoor_.get()},
                                             {btnGB, simplified_.get()},
                                             {btnBIG5, traditional_.get()}};
  for (const auto& [button, icon] : pictures)
    SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

void TfrmModule::Layout() {
  for (const Place& place : kPlaces) {
    // SWP_NOZORDER matters here: with a null insert-after handle, each control would otherwise
    // move to the top of the z-order, which the dialog manager follows for Tab.
    SetWindowPos(this->*place.control, nullptr, scale_(place.left), scale_(place.top),
                 scale_(place.width), scale_(place.height), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Item -1 is the closed selection field; item 0 sets the height shared by all entries of a
  // fixed-height list. The 20 must match the entry height used for cmbBaudRate in kPlaces.
  SendMessageW(cmbBaudRate, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), scale_(22));
  SendMessageW(cmbBaudRate, CB_SETITEMHEIGHT, 0, scale_(20));
}

// New fonts are built in locals, sent to the controls, and only then moved into the members. The
// moves release the previous fonts, which the controls must no longer be using, since WM_SETFONT
// leaves ownership with the sender.
void TfrmModule::ApplyFonts() {
  const std::int32_t language = program_.LanguageIndex;
  FontHandle window = MakeFont({Face::SansSerif, 16, true}, language, scale_);
  FontHandle info = MakeFont({Face::SansSerif, 19, true}, language, scale_);
  FontHandle label = MakeFont({Face::SansSerif, 13, false}, language, scale_);
  FontHandle customer = MakeFont({Face::Serif, 16, true}, language, scale_);
  FontHandle small = MakeFont({Face::SansSerif, 11, false}, language, scale_);
  // Language 0 is fixed for these two, so cmbBaudRate and btnEng look the same whichever language
  // is chosen.
  FontHandle latinWindow = MakeFont({Face::SansSerif, 16, true}, 0, scale_);
  FontHandle latinLabel = MakeFont({Face::SansSerif, 13, false}, 0, scale_);
  const std::pair<HWND, HFONT> fonts[] = {
      {btnScan, window.get()},      {pnMsg, window.get()},
      {btnBaudRate, window.get()},  {btnExit, window.get()},
      {btnClear, window.get()},     {btnReadCard, window.get()},
      {chkLock, window.get()},      {pnSerial, info.get()},
      {pnVersion, info.get()},      {lblBaudRate, label.get()},
      {pnCustomer, customer.get()}, {btnGB, small.get()},
      {btnBIG5, small.get()},       {cmbBaudRate, latinWindow.get()},
      {btnEng, latinLabel.get()},
  };
  for (const auto& [control, font] : fonts)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  windowFont_ = std::move(window);
  infoFont_ = std::move(info);
  labelFont_ = std::move(label);
  customerFont_ = std::move(customer);
  smallFont_ = std::move(small);
  latinWindowFont_ = std::move(latinWindow);
  latinLabelFont_ = std::move(latinLabel);
  fontLanguage_ = language;
}

void TfrmModule::OnDpiChanged(UINT dpi, const RECT& suggested) {
  // Must come first, as ApplyFonts and Layout both read scale_.
  scale_.dpi = dpi;
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyFonts();
  Layout();
}

void TfrmModule::Show(int showCommand) {
  if (!shown_) {
    shown_ = true;
    CentreOnDesktop();
    FormShow();
  }
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  // IsChild is false for hwnd_ itself, so focus resting on the main window also moves to btnScan,
  // while focus already on a control is kept.
  if (GetFocus() == nullptr || !IsChild(hwnd_, GetFocus()))
    SetFocus(btnScan);
}

void TfrmModule::CentreOnDesktop() {
  RECT frame{0, 0, scale_(kClientWidth), scale_(kClientHeight)};
  AdjustFrameForDpi(frame, kWindowStyle, scale_.dpi);
  MONITORINFO desktop{};
  desktop.cbSize = sizeof desktop;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &desktop);
  const RECT& area = desktop.rcWork;
  // The adjusted frame's left and top need not be zero, so the outer size is taken as differences.
  // With a work area from 1920 to 3840 and a width of 475, the window's left is 1920 + 1445 / 2 =
  // 2642.
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Call this once per window: it removes whatever entry is last, so a second call would take the
// separator.
void TfrmModule::RemoveCloseEntry() {
  // The last entry of the window menu is Close; the separator above it stays.
  HMENU menu = GetSystemMenu(hwnd_, FALSE);
  const int count = GetMenuItemCount(menu);
  // GetMenuItemCount returns -1 on failure, which this test also turns away.
  if (count > 0)
    RemoveMenu(menu, static_cast<UINT>(count - 1), MF_BYPOSITION | MF_DISABLED);
  DrawMenuBar(hwnd_);
}

}  // namespace korvel::win32

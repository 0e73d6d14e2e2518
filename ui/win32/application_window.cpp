#include "ui/win32/application_window.h"

#include <stdexcept>

#include "core/error_display.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/text.h"
#include "ui/win32/window_class.h"
#include "ui/win32/window_owner.h"

namespace korvel::win32 {
namespace {

// A caption and a window menu make it a window the taskbar can minimise and restore;
// without a thick frame it keeps its empty area.
constexpr DWORD kApplicationStyle =
    WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;

}  // namespace

ApplicationWindow::ApplicationWindow() {
  RegisterWindowClass(kApplicationClass, ApplicationWindow::WindowProc, nullptr, true);
  // Empty, in the middle of the screen: nothing of it shows but its taskbar entry.
  CreateWindowExW(0, kApplicationClass, WideFromUtf8(kApplicationTitle).c_str(), kApplicationStyle,
                  GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                  nullptr, nullptr, Instance(), this);
  if (hwnd_ == nullptr)
    throw std::runtime_error("Cannot create the application window");
}

ApplicationWindow::~ApplicationWindow() {
  if (hwnd_ != nullptr)
    DestroyWindow(hwnd_);
}

void ApplicationWindow::Show() {
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

void ApplicationWindow::Minimize() {
  ShowWindow(hwnd_, SW_MINIMIZE);
}

void ApplicationWindow::OnSize(WPARAM kind) {
  if (main_ == nullptr)
    return;
  if (kind == SIZE_MINIMIZED) {
    if (IsWindowVisible(main_)) {
      mainHidden_ = true;
      ShowWindow(main_, SW_HIDE);
    }
    return;
  }
  if (mainHidden_) {
    mainHidden_ = false;
    ShowWindow(main_, SW_SHOW);
    SetForegroundWindow(main_);
  }
}

LRESULT ApplicationWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      OnSize(wParam);
      return 0;
    case WM_SETFOCUS:
      // Activated through its taskbar entry: the main window takes the keyboard.
      if (main_ != nullptr && IsWindowVisible(main_) && IsWindowEnabled(main_))
        SetActiveWindow(main_);
      return 0;
    case WM_CLOSE:
      // The taskbar's Close: the main window has no close of its own but Exit.
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK ApplicationWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  auto* self = WindowOwner(window, message, lParam, &ApplicationWindow::hwnd_);
  if (self == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

}  // namespace korvel::win32

// The application window: hidden, titled with the application title, owner of the main
// window. It is the one window with a taskbar entry, so the taskbar reads the application
// title while the main window's caption is message 0. Minimising either minimises this
// one and hides the main window; restoring it shows the main window again.
#pragma once

#include <windows.h>

namespace korvel::win32 {

class ApplicationWindow {
 public:
  // Raises std::runtime_error when Windows gives no window.
  ApplicationWindow();
  ~ApplicationWindow();
  ApplicationWindow(const ApplicationWindow&) = delete;
  ApplicationWindow& operator=(const ApplicationWindow&) = delete;

  HWND Handle() const { return hwnd_; }
  // The window it shows, hides and hands the activation to.
  void SetMainWindow(HWND main) { main_ = main; }
  // Makes the taskbar entry appear; the window itself stays without area on the screen.
  void Show();
  void Minimize();

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnSize(WPARAM kind);

  HWND hwnd_ = nullptr;
  HWND main_ = nullptr;
  bool mainHidden_ = false;  // hidden by a minimise, shown again by the restore
};

}  // namespace korvel::win32

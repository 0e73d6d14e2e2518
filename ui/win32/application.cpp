#include "ui/win32/application.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <memory>

#include "core/error_display.h"
#include "core/start_up.h"
#include "ui/win32/application_window.h"
#include "ui/win32/main_window.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

// Dispatches messages until the main window has been closed.
void Run(TfrmModule& frmModule) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!frmModule.PreTranslate(message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// The taskbar entry first, then the window. Started minimised (a shortcut set so), the
// application goes down, not the window.
void Show(ApplicationWindow& application, TfrmModule& frmModule, int showCommand) {
  application.Show();
  const bool minimized = showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINIMIZED ||
                         showCommand == SW_SHOWMINNOACTIVE || showCommand == SW_FORCEMINIMIZE;
  frmModule.Show(minimized ? SW_SHOWNORMAL : showCommand);
  if (minimized)
    application.Minimize();
}

// The main window on this thread's message loop.
class Win32Application final : public WindowApplication {
 public:
  explicit Win32Application(int showCommand) : showCommand_(showCommand) {}

  void ShowException(const std::string& message) override {
    win32::ShowException(nullptr, message);
  }

  void Run(Program& program) override {
    ApplicationWindow application;
    TfrmModule frmModule(program, application);
    Show(application, frmModule, showCommand_);
    win32::Run(frmModule);
  }

 private:
  int showCommand_;
};

}  // namespace

void ShowException(HWND owner, const std::string& message) {
  MessageBoxW(owner, WideFromUtf8(ErrorDisplayText(message)).c_str(),
              WideFromUtf8(kApplicationTitle).c_str(), MB_OK | MB_ICONSTOP);
}

int RunApplication(int showCommand, ProgramParts parts) {
  // The standard controls, and the tooltip of a control's note.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // The catalogue and the other program-wide objects come before the window.
  const ProgramStart start = StartProgram(std::move(parts), kFaceName);
  Win32Application application(showCommand);
  return RunMainWindow(start, application);
}

}  // namespace korvel::win32

#include "ui/win32/application.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <memory>

#include "core/error_display.h"
#include "core/rack_look.h"
#include "core/start_up.h"
#include "ui/win32/application_window.h"
#include "ui/win32/main_window.h"
#include "ui/win32/rack_window.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

// Dispatches messages until the window has been closed.
template <class Window>
void Run(Window& window) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!window.PreTranslate(message)) {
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

// The rack window on this thread's message loop: a window of its own on the taskbar.
class Win32RackApplication final : public WindowApplication {
 public:
  explicit Win32RackApplication(int showCommand) : showCommand_(showCommand) {}

  void ShowException(const std::string& message) override {
    win32::ShowException(nullptr, message, kRackTitle);
  }

  void Run(Program& program) override {
    RackWindow rack(program);
    rack.Show(showCommand_);
    win32::Run(rack);
  }

 private:
  int showCommand_;
};

// The common controls the windows use: buttons, lists and the tooltip of a control's note.
void StartControls() {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
}

}  // namespace

void ShowException(HWND owner, const std::string& message, const char* title) {
  MessageBoxW(owner, WideFromUtf8(ErrorDisplayText(message)).c_str(), WideFromUtf8(title).c_str(),
              MB_OK | MB_ICONSTOP);
}

LRESULT ShowingErrors(HWND window, const char* title, const std::function<LRESULT()>& handle) {
  try {
    return handle();
  } catch (const std::exception& error) {
    ShowException(window, error.what(), title);
  } catch (...) {
    ShowException(window, kUnknownError, title);
  }
  return 0;
}

int RunApplication(int showCommand, ProgramParts parts) {
  StartControls();
  // The catalogue and the other program-wide objects come before the window.
  const ProgramStart start = StartProgram(std::move(parts), kFaceName);
  Win32Application application(showCommand);
  return RunMainWindow(start, application);
}

int RunRackApplication(int showCommand, ProgramParts parts) {
  StartControls();
  const ProgramStart start = StartProgram(std::move(parts), kRackFaceName);
  Win32RackApplication application(showCommand);
  return RunMainWindow(start, application);
}

}  // namespace korvel::win32

// korvel-win-driver: works the tool's window from another process, as the end-to-end
// test under Wine needs it. Runs its arguments as steps, in order:
//   wait-window S          until the window is shown, at most S seconds
//   click NAME             posts BM_CLICK to the control (btnScan, btnGB, ...)
//   text NAME              prints NAME=<its text, UTF-8>; frmModule is the window's caption
//   note NAME              prints NAME=<its tooltip's text, UTF-8, each line break as \n>, or
//                          <none> without a tooltip
//   wait-text NAME TEXT S  until the control shows TEXT exactly, at most S seconds
//   enabled NAME           prints NAME=1 or NAME=0 (frmModule: the window itself)
//   checked NAME           prints NAME=1 or NAME=0
//   wait-gone S            until the window has gone, at most S seconds
//   shot FILE              the window once painted, as it shows on the screen (frame too), as PNG
//   rect NAME              prints NAME=left,top,width,height in its parent's client area, or
//                          <none> for a control that is no window; frmModule: its client area
//   top-levels             prints top=CLASS|TITLE|taskbar=0 or 1|owner=CLASS or -, one line for
//                          each shown top-level window of the tool's process
//   minimize NAME          posts the window menu's Minimize to frmModule or application (the
//                          window that owns it), as its minimize box or taskbar entry does
//   restore NAME           the same with Restore
//   visible NAME           prints NAME=1 or NAME=0 (frmModule or application)
//   iconic NAME            prints NAME=1 or NAME=0 (frmModule or application)
// The rack window's steps are in rack_steps.h; its controls' and its journal's names
// ("rack.btnFindAll", "journal.edtSerial", "rack" for the window) work in click, text,
// wait-text, enabled, checked and rect too.
// Exits with 0 when every step did, 1 at the first that timed out, 2 on bad arguments.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/windows/window/driver_support.h"
#include "tests/windows/window/note_read.h"
#include "tests/windows/window/rack_steps.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/text.h"

namespace {

using korvel::win32::ClassOf;
using korvel::win32::ControlIdOf;
using korvel::win32::Print;
using korvel::win32::Text;
using korvel::win32::Utf8FromWide;
using korvel::win32::WaitFor;

// The main window, shown or not.
HWND MainWindow() {
  return FindWindowW(korvel::win32::kWindowClass, nullptr);
}

HWND Window() {
  HWND window = MainWindow();
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

// frmModule or application (the main window's owner), shown or not.
HWND TopLevel(const std::string& name) {
  HWND main = MainWindow();
  if (main == nullptr || name == "frmModule")
    return main;
  return name == "application" ? GetWindow(main, GW_OWNER) : nullptr;
}

// The control named `name`; the window itself for "frmModule". The lamp sits in pnMsg. A
// name of the rack window or its journal ("rack.btnFindAll", "journal") is one of theirs.
HWND Control(const std::string& name) {
  if (korvel::win32::IsRackName(name))
    return korvel::win32::RackNamed(name);
  HWND window = Window();
  if (window == nullptr || name == "frmModule")
    return window;
  const int id = ControlIdOf(name);
  if (id == korvel::win32::kNoControl)
    return nullptr;
  if (id == ControlIdOf(korvel::Control::shComm))
    return GetDlgItem(GetDlgItem(window, ControlIdOf(korvel::Control::pnMsg)), id);
  return GetDlgItem(window, id);
}

std::string RectText(HWND control) {
  RECT area{};
  if (control == nullptr)
    return "<none>";
  if (control == Window()) {
    GetClientRect(control, &area);
  } else {
    GetWindowRect(control, &area);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&area), 2);
  }
  return std::to_string(area.left) + "," + std::to_string(area.top) + "," +
         std::to_string(area.right - area.left) + "," + std::to_string(area.bottom - area.top);
}

// The rule by which the taskbar shows a window: shown, and either marked as an application
// window or neither owned nor a tool window.
bool HasTaskbarEntry(HWND window) {
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  if (!IsWindowVisible(window))
    return false;
  if ((exStyle & WS_EX_APPWINDOW) != 0)
    return true;
  return GetWindow(window, GW_OWNER) == nullptr && (exStyle & WS_EX_TOOLWINDOW) == 0;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM process) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != static_cast<DWORD>(process) || !IsWindowVisible(window))
    return TRUE;
  HWND ownerWindow = GetWindow(window, GW_OWNER);
  Print("top", ClassOf(window) + "|" + Text(window) +
                   "|taskbar=" + (HasTaskbarEntry(window) ? "1" : "0") +
                   "|owner=" + (ownerWindow != nullptr ? ClassOf(ownerWindow) : "-"));
  return TRUE;
}

int TopLevels() {
  DWORD process = 0;
  if (MainWindow() == nullptr || GetWindowThreadProcessId(MainWindow(), &process) == 0)
    return 1;
  EnumWindows(PrintTopLevel, static_cast<LPARAM>(process));
  return 0;
}

// The steps on the main window and its owner, which work while they are hidden; -1 when
// `step` is none of them.
int TopLevelStep(const std::string& step, const std::string& name) {
  HWND window = TopLevel(name);
  if (step == "minimize" || step == "restore") {
    const WPARAM command = step == "minimize" ? SC_MINIMIZE : SC_RESTORE;
    return window != nullptr && PostMessageW(window, WM_SYSCOMMAND, command, 0) ? 0 : 1;
  }
  if (step == "visible" || step == "iconic") {
    const bool on =
        step == "visible" ? IsWindowVisible(window) != FALSE : IsIconic(window) != FALSE;
    Print(name, window == nullptr ? "<none>" : on ? "1" : "0");
    return 0;
  }
  return -1;
}

// Runs the step at args[i]; advances i past its arguments. -1: bad arguments.
int Step(const std::vector<std::string>& args, std::size_t& i) {
  if (const std::optional<int> done = korvel::win32::RackStep(args, i))
    return *done;
  const std::string& step = args[i++];
  const auto next = [&]() -> const std::string* { return i < args.size() ? &args[i++] : nullptr; };
  if (step == "wait-window" || step == "wait-gone") {
    const std::string* seconds = next();
    if (seconds == nullptr)
      return -1;
    const bool gone = step == "wait-gone";
    return WaitFor(std::stod(*seconds), [gone] { return (Window() == nullptr) == gone; }) ? 0 : 1;
  }
  if (step == "top-levels")
    return TopLevels();
  const std::string* name = next();
  if (name == nullptr)
    return -1;
  if (const int done = TopLevelStep(step, *name); done >= 0)
    return done;
  if (step == "shot")
    return korvel::win32::Shot(Window(), *name) ? 0 : 1;
  if (step == "click")
    return PostMessageW(Control(*name), BM_CLICK, 0, 0) ? 0 : 1;
  if (step == "note") {
    const auto note = korvel::win32::ReadNote(Window(), Control(*name));
    std::string shown = note ? Utf8FromWide(*note) : "<none>";
    for (std::size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at))
      shown.replace(at, 1, "\\n");
    Print(*name, shown);
    return 0;
  }
  if (step == "text" || step == "rect") {
    Print(*name, step == "text" ? Text(Control(*name)) : RectText(Control(*name)));
    return 0;
  }
  if (step == "enabled" || step == "checked") {
    HWND control = Control(*name);
    const bool on = step == "enabled" ? IsWindowEnabled(control) != FALSE
                                      : SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    Print(*name, on ? "1" : "0");
    return 0;
  }
  if (step == "wait-text") {
    const std::string* text = next();
    const std::string* seconds = next();
    if (text == nullptr || seconds == nullptr)
      return -1;
    const bool shown = WaitFor(std::stod(*seconds), [&] { return Text(Control(*name)) == *text; });
    Print(*name, Text(Control(*name)));
    return shown ? 0 : 1;
  }
  return -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.push_back(Utf8FromWide(argv[i]));
  for (std::size_t i = 0; i < args.size();) {
    const std::string step = args[i];
    const int result = Step(args, i);
    if (result < 0) {
      std::fprintf(stderr, "korvel-win-driver: bad step '%s'\n", step.c_str());
      return 2;
    }
    if (result > 0) {
      std::fprintf(stderr, "korvel-win-driver: step '%s' failed\n", step.c_str());
      return 1;
    }
  }
  return 0;
}

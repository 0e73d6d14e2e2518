// The application and the entry routine: title, main window, message loop, and the
// error display for whatever escapes a handler or the start-up.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "core/error_display.h"
#include "core/program.h"
#include "ui/win32/window_owner.h"

namespace korvel::win32 {

// What the journal calls this face.
inline constexpr char kFaceName[] = "win32";

// The error display: a message box captioned with the application title (or the rack
// window's), with the stop icon and one OK button; returns when the user has closed it.
void ShowException(HWND owner, const std::string& message, const char* title = kApplicationTitle);

// `handle`'s answer to a window's message; an error it lets out is shown, captioned
// `title`, and the loop goes on (0 is the answer then).
LRESULT ShowingErrors(HWND window, const char* title, const std::function<LRESULT()>& handle);

// A window's answer to a message through its object (see WindowOwner): `answer`, or
// DefWindowProcW while there is no object; an error it lets out shown as above.
template <class Owner>
LRESULT AnswerOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HWND Owner::*handle,
                 LRESULT (Owner::*answer)(UINT, WPARAM, LPARAM), const char* title) {
  Owner* self = WindowOwner(window, message, lParam, handle);
  if (self == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return ShowingErrors(window, title, [&] { return (self->*answer)(message, wParam, lParam); });
}

// The entry routine: builds the program-wide objects, creates the main window, shows
// it with `showCommand` and dispatches messages until it is closed. Gives 0 always.
int RunApplication(int showCommand, ProgramParts parts = {});
// The same with the rack window (korvel-tools.exe --rack) in place of the main one.
int RunRackApplication(int showCommand, ProgramParts parts = {});

}  // namespace korvel::win32

// The application and the entry routine: title, main window, message loop, and the
// error display for whatever escapes a handler or the start-up.
#pragma once

#include <windows.h>

#include <string>

#include "core/program.h"

namespace korvel::win32 {

// What the journal calls this face.
inline constexpr char kFaceName[] = "win32";

// The error display: a message box captioned with the application title, with the
// stop icon and one OK button; returns when the user has closed it.
void ShowException(HWND owner, const std::string& message);

// The entry routine: builds the program-wide objects, creates the main window, shows
// it with `showCommand` and dispatches messages until it is closed. Gives 0 always.
int RunApplication(int showCommand, ProgramParts parts = {});

}  // namespace korvel::win32

// The rack window's and its journal's windows and controls, found from another process by
// their names (see rack_steps.h), the keyboard typed into them, and the system's dialogs
// they open answered.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace korvel::win32 {

// "rack", "journal", "confirm" or "save", shown; none otherwise.
HWND RackWindowNamed(const std::string& name);
// A window by its name, or a control by "rack.<name>" or "journal.<name>".
HWND RackControlNamed(const std::string& name);
// The name of `control` of `window` (the rack or its journal), or of the control it is part of.
std::string ControlName(HWND window, HWND control);
// The name of the control of `window` that has the keyboard's focus.
std::string FocusOf(HWND window);

// Brings `window` to the front and types `keys` ("F5", "ctrl+a", "shift+tab"); false when
// the window would not come to the front or a key has no name.
bool TypeKeys(HWND window, const std::string& keys);

// The texts a dialog shows (a message box's question), each line break as \n.
std::string DialogText(HWND dialog);
// Posts a click to the dialog's button `id` (IDOK, IDCANCEL).
bool PressDialogButton(HWND dialog, int id);
// Names `file` in the save dialog and presses its Save button.
bool NameFile(HWND dialog, const std::string& file);

}  // namespace korvel::win32

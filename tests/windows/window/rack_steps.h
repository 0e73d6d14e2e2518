// The driver's steps for the rack window (korvel-tools.exe --rack) and its journal. Windows
// are named "rack", "journal", "confirm" (the clear's confirmation) and "save" (the save
// dialog of the journal's export); controls "rack.<name>" and "journal.<name>" by the names
// of ui/win32/rack_ids.h; a LIST is rack.tblRack or journal.tblJournal, a ROW "COMn" (the row
// of that port) or a number (the n-th row shown, from 0), a COLUMN a number from 0.
//   wait-shown WINDOW S         until the window is shown, at most S seconds
//   wait-hidden WINDOW S        until it is hidden or gone
//   shot-of WINDOW FILE         the window once painted, as the screen shows it, as PNG
//   close WINDOW                posts WM_CLOSE, as its close box does
//   cell LIST ROW COLUMN        prints ROW.COLUMN=<the cell's text>
//   wait-cell LIST ROW COLUMN TEXT S   until the cell shows TEXT (TEXT* : starts with TEXT)
//   wait-count LIST ROW COLUMN N S     until the number the cell starts with is N or more
//   rows LIST                   prints rows=<how many>
//   column LIST COLUMN          prints column=<each row's cell, top to bottom, joined by |>
//   heading LIST COLUMN         prints heading=<its text> and sort=up, down or none
//   click-heading LIST COLUMN   a mouse click on the heading, until its sort mark changes
//   select LIST ROWS            only ROWS selected (joined by commas; "none": no row)
//   wait-selected LIST ROWS S   until the selected rows are ROWS, by their first cells joined
//                               by commas; prints selected=<those of the rows selected then>
//   confirm ok|cancel S         waits for the confirmation, prints confirm=<its text, each line
//                               break as \n>, and presses the button
//   key WINDOW KEYS             the window in front, then KEYS typed: F5, tab, shift+tab, space,
//                               enter, esc, ctrl+a, a letter
//   wait-focus WINDOW NAME S    until the control NAME of the window has the keyboard's focus;
//                               prints focus=<the control that has it>
//   set-text NAME TEXT          the control's text, as typing it would leave it
//   save-as FILE S              waits for the save dialog, names FILE in it and saves
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvel::win32 {

// A name of the rack's windows and controls.
bool IsRackName(const std::string& name);
// The window or control `name` names, shown; none when it is not there.
HWND RackNamed(const std::string& name);

// Runs the step at args[i] when it is one of the above, advancing i past its arguments; its
// status (0 done, 1 failed or timed out, -1 bad arguments), or none for another step.
std::optional<int> RackStep(const std::vector<std::string>& args, std::size_t& i);

}  // namespace korvel::win32

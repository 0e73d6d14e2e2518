// A ListView of another process (the rack's table, the journal's list), read and worked
// through memory in that process where a message's argument points at memory.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace korvel::win32 {

int RemoteRowCount(HWND list);
// A cell's text, UTF-8; "<none>" when it cannot be read.
std::string RemoteCell(HWND list, int row, int column);
// A column's heading, UTF-8, and its sort mark: "up", "down" or "none".
std::string RemoteHeading(HWND list, int column);
std::string RemoteSortMark(HWND list, int column);
// Only `rows` selected, the first of them with the focus; false when a row would not take it.
bool RemoteSelect(HWND list, const std::vector<int>& rows);
std::vector<int> SelectedRows(HWND list);
// A click of the mouse on the column's heading, at its middle, as the user gives it.
bool ClickHeading(HWND list, int column);

}  // namespace korvel::win32

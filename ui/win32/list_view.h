// A report-view ListView, as the rack's table and the journal's list use it: headings, rows
// each carrying a number of its own (the rack's port), cells set only when their text
// changes, the selection and the heading's sort mark.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace korvel::win32 {

// A ListView of rows and columns, child `id` of `parent`: the whole row selected at once,
// several rows with `multiple`, never edited.
HWND CreateReportList(HWND parent, int id, bool multiple);

// The headings, one column each, made at the first call and renamed after.
void SetHeadings(HWND list, const std::vector<std::wstring>& headings);
void SetColumnWidth(HWND list, int column, int pixels);
int ColumnWidth(HWND list, int column);
// The mark of the column the rows are sorted by; none on the others.
void ShowSortMark(HWND list, int column, bool ascending);

int RowCount(HWND list);
// Makes or drops rows at the end until there are `count`; a new row carries `data` 0.
void SetRowCount(HWND list, int count);
// A row at the end carrying `data`.
void AddRow(HWND list, LPARAM data);
// The row that carries `data`; -1 for none.
int RowOf(HWND list, LPARAM data);
LPARAM DataOf(HWND list, int row);
void SetCell(HWND list, int row, int column, const std::wstring& text);

// The data of the selected rows, top to bottom.
std::vector<LPARAM> SelectedData(HWND list);
void SelectAll(HWND list);

}  // namespace korvel::win32

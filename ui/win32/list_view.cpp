/*
 * Wraps the messages of a report-view ListView in plain functions on its window handle. The
 * control itself holds all state: rows, texts, selection and each row's number are read back from
 * it when needed. Rows are added and dropped at the end, and RowOf and DataOf translate between a
 * row's index and the number it carries. Columns must exist before their cells are set, so
 * SetHeadings comes before SetCell.
 */
#include "ui/win32/list_view.h"

#include <commctrl.h>

namespace korvel::win32 {
namespace {

// A cell's text is read back to compare with this much room: longer texts are set again.
constexpr int kCellRoom = 512;

HWND HeaderOf(HWND list) {
  return reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
}

int ColumnCount(HWND list) {
  return static_cast<int>(SendMessageW(HeaderOf(list), HDM_GETITEMCOUNT, 0, 0));
}

// Gives at most 511 characters, as the buffer also holds the terminating null; a longer text comes
// back cut.
std::wstring CellText(HWND list, int row, int column) {
  wchar_t buffer[kCellRoom] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = kCellRoom;
  const auto length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                   reinterpret_cast<LPARAM>(&item));
  return std::wstring(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

}  // namespace

// The list is created with no size, so it shows nothing until the parent places it.
HWND CreateReportList(HWND parent, int id, bool multiple) {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT |
                      LVS_SHOWSELALWAYS | (multiple ? 0 : LVS_SINGLESEL);
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", style, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  return list;
}

void SetHeadings(HWND list, const std::vector<std::wstring>& headings) {
  // Counted once before the loop, since insertions change it. With 2 columns made and 3 headings,
  // columns 0 and 1 are renamed and 2 is inserted; surplus columns stay when fewer headings come.
  const int made = ColumnCount(list);
  for (int column = 0; column < static_cast<int>(headings.size()); ++column) {
    std::wstring text = headings[static_cast<std::size_t>(column)];
    LVCOLUMNW heading{};
    heading.mask = LVCF_TEXT | LVCF_SUBITEM;
    heading.pszText = text.data();
    heading.iSubItem = column;
    const UINT message = column < made ? LVM_SETCOLUMNW : LVM_INSERTCOLUMNW;
    SendMessageW(list, message, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
  }
}

void SetColumnWidth(HWND list, int column, int pixels) {
  SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(pixels, 0));
}

int ColumnWidth(HWND list, int column) {
  return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

void ShowSortMark(HWND list, int column, bool ascending) {
  HWND header = HeaderOf(list);
  for (int at = 0; at < ColumnCount(list); ++at) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    // The present format is read first so that alignment and the other flags survive; only the two
    // sort flags change. A column of -1 clears every mark.
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (at == column)
      item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
  }
}

int RowCount(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

void SetRowCount(HWND list, int count) {
  // Dropping from the end leaves the remaining rows their indexes and data.
  while (RowCount(list) > count)
    SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(RowCount(list) - 1), 0);
  while (RowCount(list) < count)
    AddRow(list, 0);
}

void AddRow(HWND list, LPARAM data) {
  LVITEMW item{};
  item.mask = LVIF_PARAM | LVIF_TEXT;
  item.iItem = RowCount(list);
  item.lParam = data;
  item.pszText = const_cast<wchar_t*>(L"");
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// The search starts before the first row and gives the first match, so among several rows carrying
// 0 the topmost is found.
int RowOf(HWND list, LPARAM data) {
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = data;
  return static_cast<int>(
      SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// A row that does not exist gives 0, the same as a row carrying 0.
LPARAM DataOf(HWND list, int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.lParam;
}

void SetCell(HWND list, int row, int column, const std::wstring& text) {
  // Setting an unchanged text would repaint the row at every message of its port.
  if (text.size() < kCellRoom - 1 && CellText(list, row, column) == text)
    return;
  std::wstring copy = text;
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = copy.data();
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

std::vector<LPARAM> SelectedData(HWND list) {
  std::vector<LPARAM> data;
  // Each search begins after the row last found: with rows 1 and 4 selected, row goes from -1 to
  // 1, to 4, and to -1, which ends the loop.
  for (int row = -1; (row = static_cast<int>(SendMessageW(
                          list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0;)
    data.push_back(DataOf(list, row));
  return data;
}

void SelectAll(HWND list) {
  LVITEMW item{};
  // The mask limits the change to the selection, leaving the focused row as it is; index -1
  // addresses every row.
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

}  // namespace korvel::win32

#include "tests/windows/window/list_read.h"

#include <commctrl.h>

#include "tests/windows/window/driver_support.h"
#include "tests/windows/window/remote_memory.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

constexpr int kTextRoom = 1024;  // characters

// -1 stands for no answer in time as well as for a -1 that the window itself gives, so callers
// test the sign or ask for more than 0.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kReadTimeoutMs,
                           &answer))
    return -1;
  return static_cast<LRESULT>(answer);
}

HWND HeaderOf(HWND list) {
  return reinterpret_cast<HWND>(Ask(list, LVM_GETHEADER, 0, 0));
}

// A header item with room for its text, asked for `mask`.
bool ReadHeading(HWND list, int column, UINT mask, HDITEMW& item, std::wstring& text) {
  HWND header = HeaderOf(list);
  const RemoteMemory remote(header, sizeof(HDITEMW) + kTextRoom * sizeof(wchar_t));
  item = HDITEMW{};
  item.mask = mask;
  // The header fills this pointer in its own process, so it must name the remote room and not
  // `buffer`.
  item.pszText = static_cast<wchar_t*>(remote.At(sizeof(HDITEMW)));
  item.cchTextMax = kTextRoom;
  std::vector<wchar_t> buffer(kTextRoom, L'\0');
  // The order matters: the request goes over, the header fills it in, and only then are struct and
  // text fetched. Afterwards item.pszText still holds an address of the other process and must not
  // be followed here.
  if (!remote.Write(0, &item, sizeof item) ||
      Ask(header, HDM_GETITEMW, static_cast<WPARAM>(column), remote.Param()) <= 0 ||
      !remote.Read(0, &item, sizeof item) ||
      !remote.Read(sizeof(HDITEMW), buffer.data(), buffer.size() * sizeof(wchar_t)))
    return false;
  // Ends the text even if the room came back full, as the next line reads up to the first zero.
  buffer.back() = L'\0';
  text = buffer.data();
  return true;
}

// Only the bits in `mask` change; the row's other states stay. Row -1 means every row of the list.
bool SetState(HWND list, const RemoteMemory& remote, int row, UINT state, UINT mask) {
  LVITEMW item{};
  item.state = state;
  item.stateMask = mask;
  return remote.Write(0, &item, sizeof item) &&
         Ask(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), remote.Param()) > 0;
}

}  // namespace

int RemoteRowCount(HWND list) {
  return static_cast<int>(Ask(list, LVM_GETITEMCOUNT, 0, 0));
}

std::string RemoteCell(HWND list, int row, int column) {
  const RemoteMemory remote(list, sizeof(LVITEMW) + kTextRoom * sizeof(wchar_t));
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = static_cast<wchar_t*>(remote.At(sizeof(LVITEMW)));
  item.cchTextMax = kTextRoom;
  std::vector<wchar_t> text(kTextRoom, L'\0');
  if (!remote.Write(0, &item, sizeof item))
    return "<none>";
  const LRESULT length = Ask(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), remote.Param());
  // The length is the list's answer, so it is held below the room before it sizes the string: 1023
  // is taken, 1024 is refused.
  if (length < 0 || length >= kTextRoom ||
      !remote.Read(sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t)))
    return "<none>";
  return Utf8FromWide(std::wstring(text.data(), static_cast<std::size_t>(length)));
}

std::string RemoteHeading(HWND list, int column) {
  HDITEMW item{};
  std::wstring text;
  return ReadHeading(list, column, HDI_TEXT, item, text) ? Utf8FromWide(text) : "<none>";
}

std::string RemoteSortMark(HWND list, int column) {
  HDITEMW item{};
  std::wstring text;
  if (!ReadHeading(list, column, HDI_FORMAT, item, text))
    return "<none>";
  if ((item.fmt & HDF_SORTUP) != 0)
    return "up";
  return (item.fmt & HDF_SORTDOWN) != 0 ? "down" : "none";
}

bool RemoteSelect(HWND list, const std::vector<int>& rows) {
  const RemoteMemory remote(list, sizeof(LVITEMW));
  // Clears the whole list first, since the calls below only add states. With `rows` empty this is
  // all that happens.
  bool done = SetState(list, remote, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const UINT state = LVIS_SELECTED | (i == 0 ? LVIS_FOCUSED : 0);
    // SetState stands before `done`, so a row that fails does not keep the later ones from being
    // tried. For rows {4, 2}, row 4 gets selection and focus, row 2 the selection alone.
    done = SetState(list, remote, rows[i], state, state) && done;
  }
  return done;
}

std::vector<int> SelectedRows(HWND list) {
  std::vector<int> rows;
  // The search begins after the row given, so -1 starts at the top. With rows 1 and 4 selected the
  // answers are 1, 4 and -1, which ends the loop; the result is in ascending order.
  for (LRESULT row = -1;
       (row = Ask(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)) >= 0;)
    rows.push_back(static_cast<int>(row));
  return rows;
}

bool ClickHeading(HWND list, int column) {
  HWND header = HeaderOf(list);
  const RemoteMemory remote(header, sizeof(RECT));
  RECT place{};
  if (Ask(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), remote.Param()) <= 0 ||
      !remote.Read(0, &place, sizeof place))
    return false;
  // The rectangle is in the header's client coordinates, as the mouse messages expect: left 100,
  // right 180, top 0, bottom 24 give the point 140, 12.
  const LPARAM middle = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
  return PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, middle) &&
         PostMessageW(header, WM_LBUTTONUP, 0, middle);
}

}  // namespace korvel::win32

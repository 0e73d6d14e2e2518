/*
 * Runs one named step of the driver against the rack's windows and gives its status. RackStep
 * offers the step to one group function after another; a group that does not know the name returns
 * nothing and takes no arguments, so the next can try. A group that knows it takes its arguments
 * first, finds the window by name, then acts or polls with WaitFor. Steps that print after a wait
 * read the value afresh, so a time-out shows what was there instead.
 */
#include "tests/windows/window/rack_steps.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <tuple>

#include "tests/windows/window/driver_support.h"
#include "tests/windows/window/list_read.h"
#include "tests/windows/window/rack_windows.h"
#include "ui/win32/text.h"

namespace korvel::win32 {
namespace {

// How long a dialog of the tool may take to open or to go after its button.
constexpr double kDialogSeconds = 10;

// The arguments of one step, taken in order.
class Arguments {
 public:
  // Keeps references, so both must outlive this object, and each argument taken moves the caller's
  // index.
  Arguments(const std::vector<std::string>& args, std::size_t& i) : args_(args), i_(i) {}
  // The next one; none when the step has no more.
  const std::string* Next() { return i_ < args_.size() ? &args_[i_++] : nullptr; }
  // The next `count`, or none (and the step's arguments are bad).
  std::optional<std::vector<std::string>> Take(std::size_t count) {
    // When the arguments run out, those already taken stay taken and the index is left at the end
    // of the list.
    std::vector<std::string> taken;
    for (std::size_t n = 0; n < count; ++n) {
      const std::string* next = Next();
      if (next == nullptr)
        return std::nullopt;
      taken.push_back(*next);
    }
    return taken;
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t& i_;
};

// The row a step names: "COMn" by the first cell, a number as the n-th row shown.
int RowNamed(HWND list, const std::string& row) {
  // The test for empty is needed because all_of is true for an empty string. A number is passed on
  // without a look at the row count; reading a cell beyond the end is left to the list.
  if (!row.empty() &&
      std::all_of(row.begin(), row.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
    return std::atoi(row.c_str());
  // Each pass sends messages to the other process, for the count and for the cell. The first match
  // wins, and -1 means that no row has this name.
  for (int at = 0; at < RemoteRowCount(list); ++at) {
    if (RemoteCell(list, at, 0) == row)
      return at;
  }
  return -1;
}

std::string Cell(HWND list, const std::string& row, const std::string& column) {
  const int at = RowNamed(list, row);
  return at < 0 ? "<none>" : RemoteCell(list, at, std::atoi(column.c_str()));
}

// "Open*" accepts "Open" and "Open 9600", and "*" alone accepts any text; without the star the
// whole text must be equal.
bool Shows(const std::string& shown, const std::string& text) {
  if (!text.empty() && text.back() == '*')
    return shown.starts_with(text.substr(0, text.size() - 1));
  return shown == text;
}

std::string Joined(const std::vector<std::string>& texts, char between) {
  std::string joined;
  for (const std::string& text : texts)
    joined += (joined.empty() ? "" : std::string(1, between)) + text;
  return joined;
}

// The steps on a list's rows: a = {LIST, ...}.
std::optional<int> ListStep(const std::string& step, Arguments& take) {
  if (step == "rows") {
    const auto a = take.Take(1);
    if (!a)
      return -1;
    HWND list = RackControlNamed((*a)[0]);
    Print("rows", list != nullptr ? std::to_string(RemoteRowCount(list)) : "<none>");
    return list != nullptr ? 0 : 1;
  }
  if (step == "wait-selected") {
    const auto a = take.Take(3);
    if (!a)
      return -1;
    HWND list = RackControlNamed((*a)[0]);
    // SelectedRows goes from top to bottom, so the wanted text must name the cells in the order
    // shown, not in the order they were selected. No selection gives an empty text.
    const auto selected = [list] {
      std::vector<std::string> firsts;
      for (const int row : SelectedRows(list))
        firsts.push_back(RemoteCell(list, row, 0));
      return Joined(firsts, ',');
    };
    const bool done = WaitFor(std::stod((*a)[2]), [&] { return selected() == (*a)[1]; });
    Print("selected", selected());
    return done ? 0 : 1;
  }
  return std::nullopt;
}

// The steps on a list's columns: a = {LIST, COLUMN}.
std::optional<int> ColumnStep(const std::string& step, Arguments& take) {
  if (step == "column" || step == "heading" || step == "click-heading") {
    const auto a = take.Take(2);
    if (!a)
      return -1;
    HWND list = RackControlNamed((*a)[0]);
    const int column = std::atoi((*a)[1].c_str());
    if (list == nullptr)
      return 1;
    if (step == "click-heading") {
      // Done once the heading's sort mark has changed: the rows are in their new order.
      const std::string before = RemoteSortMark(list, column);
      // `before` has to be read ahead of the click: the click is only posted, and a mark read
      // later might already be the new one. A change from "none" to "up" ends the wait, as does
      // one from "up" to "down".
      return ClickHeading(list, column) &&
                     WaitFor(kDialogSeconds, [&] { return RemoteSortMark(list, column) != before; })
                 ? 0
                 : 1;
    }
    if (step == "heading") {
      Print("heading", RemoteHeading(list, column));
      Print("sort", RemoteSortMark(list, column));
      return 0;
    }
    std::vector<std::string> cells;
    // The count is asked for again on each pass, so the loop follows a list that grows or shrinks
    // meanwhile.
    for (int row = 0; row < RemoteRowCount(list); ++row)
      cells.push_back(RemoteCell(list, row, column));
    Print("column", Joined(cells, '|'));
    return 0;
  }
  return std::nullopt;
}

std::optional<int> CellStep(const std::string& step, Arguments& take) {
  if (step == "cell") {
    const auto a = take.Take(3);
    if (!a)
      return -1;
    Print((*a)[1] + "." + (*a)[2], Cell(RackControlNamed((*a)[0]), (*a)[1], (*a)[2]));
    return 0;
  }
  if (step == "wait-cell" || step == "wait-count") {
    const auto a = take.Take(5);
    if (!a)
      return -1;
    const auto& [list, row, column, wanted, seconds] =
        std::tie((*a)[0], (*a)[1], (*a)[2], (*a)[3], (*a)[4]);
    // The window, the row and the cell are looked up anew at each poll, so a port that moves to
    // another row during the wait is still followed.
    const auto shown = [&] { return Cell(RackControlNamed(list), row, column); };
    const bool done = WaitFor(std::stod(seconds), [&] {
      return step == "wait-cell" ? Shows(shown(), wanted)
                                 : std::atol(shown().c_str()) >= std::atol(wanted.c_str());
    });
    Print(row + "." + column, shown());
    return done ? 0 : 1;
  }
  if (step == "select") {
    const auto a = take.Take(2);
    if (!a)
      return -1;
    HWND list = RackControlNamed((*a)[0]);
    std::vector<int> rows;
    // "COM3,COM5" gives a comma at 4, then none, so min puts the end at 9; `from` becomes 10 and
    // the loop stops. "none" skips the loop and leaves `rows` empty, which makes RemoteSelect
    // clear the selection.
    for (std::size_t from = 0; (*a)[1] != "none" && from <= (*a)[1].size();) {
      const std::size_t comma = std::min((*a)[1].find(',', from), (*a)[1].size());
      rows.push_back(RowNamed(list, (*a)[1].substr(from, comma - from)));
      from = comma + 1;
    }
    // One unknown row fails the step before the list is touched, so the old selection stays.
    const bool known = std::none_of(rows.begin(), rows.end(), [](int row) { return row < 0; });
    return list != nullptr && known && RemoteSelect(list, rows) ? 0 : 1;
  }
  return std::nullopt;
}

std::optional<int> WindowStep(const std::string& step, Arguments& take) {
  if (step == "wait-shown" || step == "wait-hidden") {
    const auto a = take.Take(2);
    if (!a)
      return -1;
    const bool shown = step == "wait-shown";
    // The lookup is repeated at each poll, and one comparison serves both steps: a window found
    // ends wait-shown, none found ends wait-hidden.
    return WaitFor(std::stod((*a)[1]),
                   [&] { return (RackWindowNamed((*a)[0]) != nullptr) == shown; })
               ? 0
               : 1;
  }
  if (step == "shot-of" || step == "close" || step == "key" || step == "set-text") {
    const auto a = take.Take(step == "close" ? 1 : 2);
    if (!a)
      return -1;
    HWND window = RackControlNamed((*a)[0]);
    if (step == "shot-of")
      return Shot(window, (*a)[1]) ? 0 : 1;
    // Posted, so the step does not wait for the window to handle the close; follow it with
    // wait-hidden where that matters.
    if (step == "close")
      return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (step == "key")
      return TypeKeys(window, (*a)[1]) ? 0 : 1;
    const std::wstring text = WideFromUtf8((*a)[1]);
    DWORD_PTR ignored = 0;
    // Windows itself carries the text of WM_SETTEXT to another process, so a local pointer will do
    // here, unlike in the list messages. Status 0 means the window answered in time; its answer is
    // not looked at.
    return window != nullptr && SendMessageTimeoutW(window, WM_SETTEXT, 0,
                                                    reinterpret_cast<LPARAM>(text.c_str()),
                                                    SMTO_ABORTIFHUNG, kReadTimeoutMs, &ignored)
               ? 0
               : 1;
  }
  if (step == "wait-focus") {
    const auto a = take.Take(3);
    if (!a)
      return -1;
    // Looked up once, before the wait, so the window should already be shown when this step
    // starts.
    HWND window = RackWindowNamed((*a)[0]);
    const bool done = WaitFor(std::stod((*a)[2]), [&] { return FocusOf(window) == (*a)[1]; });
    Print("focus", FocusOf(window));
    return done ? 0 : 1;
  }
  return std::nullopt;
}

std::optional<int> DialogStep(const std::string& step, Arguments& take) {
  if (step != "confirm" && step != "save-as")
    return std::nullopt;
  const auto a = take.Take(2);
  if (!a)
    return -1;
  const char* name = step == "confirm" ? "confirm" : "save";
  HWND dialog = nullptr;
  // The lambda also stores the handle, so the window that ended the wait is the one used below.
  if (!WaitFor(std::stod((*a)[1]), [&] { return (dialog = RackWindowNamed(name)) != nullptr; }))
    return 1;
  if (step == "confirm") {
    // The text is read before the button is pressed, while the dialog is still there. Any argument
    // other than "ok" presses Cancel.
    Print("confirm", DialogText(dialog));
    if (!PressDialogButton(dialog, (*a)[0] == "ok" ? IDOK : IDCANCEL))
      return 1;
  } else if (!NameFile(dialog, (*a)[0])) {
    return 1;
  }
  // Waits for the dialog to go, so that the next step does not meet it while it is closing. This
  // limit is separate from the seconds given for its opening.
  return WaitFor(kDialogSeconds, [&] { return RackWindowNamed(name) == nullptr; }) ? 0 : 1;
}

}  // namespace

// The dot is part of the prefix: "rack" and "rack.tblRack" pass, "racket" does not. Whether such a
// control exists is not asked.
bool IsRackName(const std::string& name) {
  for (const char* window : {"rack", "journal", "confirm", "save"}) {
    if (name == window || name.starts_with(std::string(window) + "."))
      return true;
  }
  return false;
}

HWND RackNamed(const std::string& name) {
  return RackControlNamed(name);
}

std::optional<int> RackStep(const std::vector<std::string>& args, std::size_t& i) {
  const std::string& step = args[i];
  // A copy of the index is moved, so `i` still points at the step when no group knows it and the
  // caller can try elsewhere.
  std::size_t next = i + 1;
  Arguments take(args, next);
  for (const auto run : {ListStep, ColumnStep, CellStep, WindowStep, DialogStep}) {
    // Tests whether there is a status, not its value: 0, 1 and -1 all end the search and advance
    // `i`.
    if (const std::optional<int> done = run(step, take)) {
      i = next;
      return done;
    }
  }
  return std::nullopt;
}

}  // namespace korvel::win32

/*
 * Runs the journal window: two filter fields, the export and close buttons, the list of rows and a
 * note line. Relabel is the full refresh, while typing in a filter field runs Reload alone, which
 * reads the journal and fills the list. Both the list and the CSV export build their filter from
 * the fields' text at that moment, so no copy of it is kept. The session is held by reference for
 * its language, words and journal folder, so it must outlive this object.
 */
#include "ui/win32/rack_journal.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/journal_view.h"
#include "core/messages.h"
#include "core/rack_look.h"
#include "core/utf8.h"
#include "ui/win32/accessible.h"
#include "ui/win32/application.h"
#include "ui/win32/flow_layout.h"
#include "ui/win32/keyboard.h"
#include "ui/win32/list_view.h"
#include "ui/win32/text.h"
#include "ui/win32/window_class.h"

namespace korvel::win32 {
namespace {

constexpr DWORD kJournalStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// The window at start, in layout pixels (96 dpi), as the Qt view has it.
constexpr int kStartWidth = 900;
constexpr int kStartHeight = 480;
// The filter fields' widths, in characters: a serial number, a date with a time.
constexpr int kSerialCharacters = 14;
constexpr int kDateCharacters = 20;
// What the date field shows while empty: the form it takes.
constexpr wchar_t kDateExample[] = L"2026-12-17";

// SS_NOPREFIX shows an ampersand as it is instead of underlining the next letter. SS_CENTERIMAGE
// centres a label's text in the height of its line, and SS_ENDELLIPSIS cuts a note that is too
// long with dots. The list never comes here, as CreateControls makes it separately, so the default
// serves the buttons.
ChildKind KindOf(JournalControl control) {
  switch (control) {
    case JournalControl::lblSerial:
    case JournalControl::lblDate:
      return {WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE};
    case JournalControl::edtSerial:
    case JournalControl::edtDate:
      return {WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case JournalControl::pnNote:
      return {WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS};
    default:
      return {WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP};
  }
}

}  // namespace

RackJournal::RackJournal(RackSession& session, HWND owner) : session_(session) {
  RegisterWindowClass(kRackJournalClass, RackJournal::WindowProc, GetSysColorBrush(COLOR_BTNFACE),
                      true);
  CreateWindowExW(0, kRackJournalClass, L"", kJournalStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                  owner, nullptr, Instance(), this);
  // The window procedure fills hwnd_ from the `this` passed above while CreateWindowExW is still
  // running, so the member is tested and not the call's result.
  if (hwnd_ == nullptr)
    throw std::runtime_error("Cannot create the journal window");
  // The scale must be known before anything is sized or any font is made: at 144 dpi the 900 by
  // 480 start size becomes 1350 by 720. FitColumns comes last because it measures the headings and
  // rows in the font that Relabel sets.
  scale_.dpi = WindowDpi(hwnd_);
  PlaceCentred(hwnd_, kJournalStyle, {scale_(kStartWidth), scale_(kStartHeight)}, scale_.dpi);
  CreateControls();
  Relabel();
  FitColumns();
}

RackJournal::~RackJournal() {
  // The window is destroyed here in the body, before the members go, so no control is left holding
  // the font that font_ frees.
  if (hwnd_ != nullptr)
    DestroyWindow(hwnd_);
}

void RackJournal::CreateControls() {
  // The enum's value is also the index in controls_, which Handle relies on. The order of creation
  // is the order in which Tab walks the controls.
  for (std::size_t i = 0; i < kJournalControls; ++i) {
    const auto control = static_cast<JournalControl>(i);
    if (control == JournalControl::tblJournal) {
      controls_[i] = CreateReportList(hwnd_, IdOf(control), true);
      continue;
    }
    controls_[i] = CreateChild(hwnd_, IdOf(control), KindOf(control));
  }
  SendMessageW(Handle(JournalControl::edtDate), EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(kDateExample));
}

std::wstring RackJournal::Word(RackWord word) const {
  return WideFromUtf8(session_.words().Text(word, session_.language()));
}

void RackJournal::Relabel() {
  const std::int32_t language = session_.language();
  const std::wstring serial =
      WideFromUtf8(ToUtf8(session_.catalogue().Message(msg::kSerialLabel, language), language)) +
      L":";
  const std::wstring date = Word(RackWord::FromDate) + L":";
  SetWindowTextW(hwnd_, Word(RackWord::Journal).c_str());
  SetWindowTextW(Handle(JournalControl::lblSerial), serial.c_str());
  SetWindowTextW(Handle(JournalControl::lblDate), date.c_str());
  SetWindowTextW(Handle(JournalControl::btnExportCsv), Word(RackWord::ExportCsv).c_str());
  SetWindowTextW(Handle(JournalControl::btnClose), Word(RackWord::Close).c_str());
  // Each field is read by its label's words, the list by the window's title.
  SetAccessibleText(Handle(JournalControl::edtSerial), AccessibleText::Name, serial);
  SetAccessibleText(Handle(JournalControl::edtDate), AccessibleText::Name, date);
  SetAccessibleText(Handle(JournalControl::tblJournal), AccessibleText::Name,
                    Word(RackWord::Journal));
  std::vector<std::wstring> headings;
  for (int column = 0; column < kJournalViewColumns; ++column)
    headings.push_back(WideFromUtf8(JournalViewHeading(
        static_cast<JournalViewColumn>(column), session_.words(), session_.catalogue(), language)));
  SetHeadings(Handle(JournalControl::tblJournal), headings);
  // Layout measures the texts as they are drawn, so it has to follow both the new words and the
  // new font. Reload rewrites the cells in the new language and also replaces the note line.
  // Column widths are left alone here.
  ApplyFonts();
  Reload();
  Layout();
}

void RackJournal::ApplyFonts() {
  // The new font reaches every control before the old one goes.
  FontHandle font = MakeFont(kRackFont, session_.language(), scale_);
  for (HWND control : controls_)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  font_ = std::move(font);
}

// Only spaces and tabs are cut, and only at the ends: "  12 34 " gives "12 34". A field of nothing
// but blanks is emptied by the first erase, and the second then has an empty range to remove.
std::string RackJournal::Field(JournalControl control) const {
  std::wstring text = WindowText(Handle(control));
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
  return Utf8FromWide(text);
}

void RackJournal::Reload() {
  const JournalView view = ReadJournalView(
      session_.program().journalFolder(),
      ShownFilter(ViewFilterOf(Field(JournalControl::edtSerial), Field(JournalControl::edtDate))));
  HWND list = Handle(JournalControl::tblJournal);
  // Drawing is off while the cells are filled, so the list does not repaint for each one.
  // Switching it on again paints nothing by itself, hence the InvalidateRect after it. The row
  // count is set first, since a cell needs its row.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SetRowCount(list, static_cast<int>(view.rows.size()));
  for (std::size_t row = 0; row < view.rows.size(); ++row) {
    for (int column = 0; column < kJournalViewColumns; ++column)
      SetCell(list, static_cast<int>(row), column,
              WideFromUtf8(JournalViewCell(view.rows[row], static_cast<JournalViewColumn>(column),
                                           session_.words(), session_.catalogue(),
                                           session_.language())));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  // An empty problem clears the line, so a message left by an export lasts only until the next
  // reload.
  SetWindowTextW(Handle(JournalControl::pnNote), WideFromUtf8(view.problem).c_str());
}

void RackJournal::FitColumns() {
  // Each column as wide as its longest text and its heading, whichever is wider.
  HWND list = Handle(JournalControl::tblJournal);
  for (int column = 0; column < kJournalViewColumns; ++column) {
    // LVSCW_AUTOSIZE looks at the cells and not at the heading, so the heading is measured
    // separately. With a longest cell of 70 pixels and a padded heading of 96, the column is
    // widened to 96; with a cell of 140 it stays as it is.
    SetColumnWidth(list, column, LVSCW_AUTOSIZE);
    const std::wstring heading =
        WideFromUtf8(JournalViewHeading(static_cast<JournalViewColumn>(column), session_.words(),
                                        session_.catalogue(), session_.language()));
    const int wanted = TextWidth(list, heading) + scale_(kButtonPadding);
    if (ColumnWidth(list, column) < wanted)
      SetColumnWidth(list, column, wanted);
  }
}

// The rows are read and the columns fitted while the window may still be hidden, so it appears
// with current contents. The filter text from the last time still applies, since nothing here
// resets the fields.
void RackJournal::Open() {
  Reload();
  FitColumns();
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetFocus(Handle(JournalControl::edtSerial));
}

void RackJournal::Layout() {
  HWND serial = Handle(JournalControl::edtSerial);
  // The fields are sized by the digit zero in their own font: at 8 pixels a digit, the serial
  // number gets 112 and the date 160. Labels and buttons take the width of their current text.
  const int character = TextWidth(serial, L"0");
  const auto text = [this](JournalControl control, int padding) {
    return FlowItem{.control = Handle(control),
                    .width = TextWidth(Handle(control)) + scale_(padding)};
  };
  LayOutWindow(hwnd_,
               {text(JournalControl::lblSerial, 0),
                {.control = serial, .width = kSerialCharacters * character},
                text(JournalControl::lblDate, 0),
                {.control = Handle(JournalControl::edtDate), .width = kDateCharacters * character},
                text(JournalControl::btnExportCsv, kButtonPadding),
                text(JournalControl::btnClose, kButtonPadding)},
               {.margin = scale_(kFlowMargin),
                .gap = scale_(kFlowGap),
                .lineHeight = TextHeight(serial) + scale_(kLineExtra),
                .list = Handle(JournalControl::tblJournal),
                .line = Handle(JournalControl::pnNote)});
}

void RackJournal::AskAndExport() {
  std::wstring file = L"korvel-journal.csv";
  // The dialog reads the suggested name from this buffer and writes the chosen path into it, so it
  // is stretched to the full MAX_PATH that nMaxFile promises. Passing c_str() on to ExportTo drops
  // the unused zeros after the path.
  file.resize(MAX_PATH, L'\0');
  const std::wstring title = Word(RackWord::ExportCsv);
  OPENFILENAMEW ask{};
  ask.lStructSize = sizeof ask;
  ask.hwndOwner = hwnd_;
  ask.lpstrFilter = L"CSV (*.csv)\0*.csv\0";
  ask.lpstrFile = file.data();
  ask.nMaxFile = MAX_PATH;
  ask.lpstrTitle = title.c_str();
  ask.lpstrDefExt = L"csv";
  // OFN_NOCHANGEDIR keeps the process's current directory where it was, whatever folder the user
  // browses to.
  ask.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (GetSaveFileNameW(&ask) != FALSE)
    ExportTo(file.c_str());
}

void RackJournal::ExportTo(const std::wstring& file) {
  // The filter is read again from the fields. The export gets the plain filter, whereas Reload
  // passes its own through ShownFilter first, so a change to one path does not reach the other.
  const ViewFilter filter =
      ViewFilterOf(Field(JournalControl::edtSerial), Field(JournalControl::edtDate));
  const std::string problem = ExportJournalCsv(session_.program().journalFolder(), filter.filter,
                                               std::filesystem::path(file));
  const std::wstring said = problem.empty()
                                ? Word(RackWord::ExportDone) + L": " + file
                                : Word(RackWord::ExportFailed) + L": " + WideFromUtf8(problem);
  SetWindowTextW(Handle(JournalControl::pnNote), said.c_str());
}

bool RackJournal::PreTranslate(MSG& message) {
  if (hwnd_ == nullptr || (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd)))
    return false;
  return DialogKeys(hwnd_, message);
}

void RackJournal::OnCommand(int id, int code) {
  // EN_CHANGE comes with each edit, so the list follows the typing without a button.
  if (code == EN_CHANGE &&
      (id == IdOf(JournalControl::edtSerial) || id == IdOf(JournalControl::edtDate)))
    return Reload();
  if (code != BN_CLICKED)
    return;
  if (id == IdOf(JournalControl::btnExportCsv))
    return AskAndExport();
  // Close, and Esc, which the dialog manager sends as IDCANCEL.
  if (id == IdOf(JournalControl::btnClose) || id == IDCANCEL)
    ShowWindow(hwnd_, SW_HIDE);
}

void RackJournal::OnDpiChanged(UINT dpi, const RECT& suggested) {
  // ApplyFonts makes its font from the scale, so the new dpi is stored first. The columns are
  // fitted last, in the new font.
  scale_.dpi = dpi;
  ApplyFonts();
  TakeSuggestedPlace(hwnd_, suggested);
  FitColumns();
}

LRESULT RackJournal::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATE && focus_.OnActivate(hwnd_, LOWORD(wParam) != WA_INACTIVE))
    return 0;
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    // Passing WM_CLOSE on to DefWindowProcW would destroy the window, and Open could not show it
    // again.
    case WM_CLOSE:
      ShowWindow(hwnd_, SW_HIDE);
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK RackJournal::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return AnswerOf(window, message, wParam, lParam, &RackJournal::hwnd_, &RackJournal::OnMessage,
                  kRackTitle);
}

}  // namespace korvel::win32

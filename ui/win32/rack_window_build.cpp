// Building the rack window: its controls in the keyboard's order, their texts in the
// language, their fonts and places at the screen's resolution.
#include <algorithm>
#include <stdexcept>

#include "core/messages.h"
#include "core/rack_look.h"
#include "platform/line_setting.h"
#include "ui/win32/accessible.h"
#include "ui/win32/flow_layout.h"
#include "ui/win32/list_view.h"
#include "ui/win32/rack_journal.h"
#include "ui/win32/rack_window.h"
#include "ui/win32/text.h"
#include "ui/win32/window_class.h"

namespace korvel::win32 {
namespace {

// WS_CLIPCHILDREN keeps the window's background from being painted over its controls. PlaceCentred
// is given the same style, so the two uses must agree.
constexpr DWORD kRackStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// The window's height at start, in layout pixels (96 dpi), as the Qt window has it.
constexpr int kStartHeight = 600;
// A check box's box with its gap, a drop-down list's arrow, and the room its opened list
// takes below it, in layout pixels.
constexpr int kCheckBox = 24;
constexpr int kListArrow = 32;
constexpr int kListDrop = 260;

// BS_AUTOCHECKBOX flips its own mark when clicked, so no code here has to. CBS_DROPDOWNLIST lets
// the user pick a setting but not type one. The table is made apart, in CreateControls.
ChildKind KindOf(RackControl control) {
  switch (control) {
    case RackControl::chkEverySetting:
      return {WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP};
    case RackControl::cmbBaudRate:
      return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP};
    case RackControl::pnMsg:
      return {WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS};
    default:
      return {WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP};
  }
}

bool IsLanguageButton(RackControl control) {
  return control == RackControl::btnEnglish || control == RackControl::btnChineseGB ||
         control == RackControl::btnChineseBIG5;
}

}  // namespace

// The wake posts and does not send, so a worker never waits for the window's thread. MakeRows
// precedes Relabel, whose ShowAll fills only rows that exist. StartColumnWidths and PlaceOnScreen
// measure the table's font, so they follow Relabel, which sets it. Setting wakeTarget_ before
// LookAtPorts lets the wakes from that first look reach the window; until then they are dropped.
RackWindow::RackWindow(Program& program)
    : session_(std::make_unique<RackSession>(program, [this] {
        // From a worker's thread: the rows are drawn on the window's own.
        if (HWND target = wakeTarget_.load(); target != nullptr)
          PostMessageW(target, kRackWake, 0, 0);
      })) {
  RegisterWindowClass(kRackClass, RackWindow::WindowProc, GetSysColorBrush(COLOR_BTNFACE), true);
  CreateWindowExW(0, kRackClass, WideFromUtf8(kRackTitle).c_str(), kRackStyle, CW_USEDEFAULT,
                  CW_USEDEFAULT, 0, 0, nullptr, nullptr, Instance(), this);
  if (hwnd_ == nullptr)
    throw std::runtime_error("Cannot create the rack window");
  scale_.dpi = WindowDpi(hwnd_);
  CreateControls();
  MakeRows();
  Relabel();
  StartColumnWidths();
  PlaceOnScreen();
  wakeTarget_ = hwnd_;
  session_->LookAtPorts();
}

void RackWindow::CreateControls() {
  // The enum's order decides three things at once: the index in controls_, the order Tab follows
  // and, in Layout, the order of the items in the flow.
  for (std::size_t i = 0; i < kRackControls; ++i) {
    const auto control = static_cast<RackControl>(i);
    if (control == RackControl::tblRack) {
      controls_[i] = CreateReportList(hwnd_, IdOf(control), true);
      continue;
    }
    controls_[i] = CreateChild(hwnd_, IdOf(control), KindOf(control));
  }
  // As the main window's lock box at start: all twelve settings.
  SendMessageW(Handle(RackControl::chkEverySetting), BM_SETCHECK, BST_CHECKED, 0);
  HWND settings = Handle(RackControl::cmbBaudRate);
  // Each setting is added at the end, so position and table index stay equal. SetBaudRate and the
  // default selection below both depend on that.
  for (const char* setting : LineSettingTable)
    SendMessageW(settings, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(WideFromUtf8(setting).c_str()));
  SendMessageW(settings, CB_SETCURSEL, static_cast<WPARAM>(kDefaultLineSettingIndex), 0);
  // A language's name is the same in every language, so these texts are set once and Relabel
  // leaves them out.
  for (std::size_t i = 0; i < kLanguages.size(); ++i)
    SetWindowTextW(
        Handle(static_cast<RackControl>(static_cast<std::size_t>(RackControl::btnEnglish) + i)),
        WideFromUtf8(kRackLanguageNames[i]).c_str());
}

void RackWindow::Relabel() {
  const auto label = [this](RackControl control, const std::wstring& text) {
    SetWindowTextW(Handle(control), text.c_str());
  };
  label(RackControl::btnFindAll, Word(RackWord::FindAll) + WideFromUtf8(kFindAllKey));
  label(RackControl::chkEverySetting, Word(RackWord::TryEverySetting));
  label(RackControl::btnBaudRate, Word(RackWord::SetBaudRate));
  label(RackControl::btnClear, CatalogueText(msg::kClearButton));
  label(RackControl::btnReadCard, CatalogueText(msg::kReadCard));
  label(RackControl::btnStop, Word(RackWord::Stop));
  label(RackControl::btnJournal, Word(RackWord::Journal));
  SetWindowTextW(hwnd_, Word(RackWord::Title).c_str());
  // The two controls that show no name of their own are read by one.
  SetAccessibleText(Handle(RackControl::cmbBaudRate), AccessibleText::Name,
                    CatalogueText(msg::kBaudRateLabel));
  SetAccessibleText(Handle(RackControl::tblRack), AccessibleText::Name, Word(RackWord::Title));
  std::vector<std::wstring> headings;
  for (int column = 0; column < kRackColumns; ++column)
    headings.push_back(WideFromUtf8(RackHeading(static_cast<RackColumn>(column), session_->words(),
                                                session_->catalogue(), session_->language())));
  SetHeadings(Handle(RackControl::tblRack), headings);
  // The fonts come before Layout, which measures each text in its control's font. Say clears a
  // message still worded in the old language, and ShowAll words the cells again. The journal is
  // relabelled even while hidden, so it is right when next opened.
  ApplyFonts();
  Say({});
  ShowAll();
  if (journal_)
    journal_->Relabel();
  Layout();
}

void RackWindow::ApplyFonts() {
  // The new fonts reach every control before the old ones go.
  FontHandle font = MakeFont(kRackFont, session_->language(), scale_);
  // The fonts are collected in a local array so that the old ones in languageFonts_ stay alive
  // until each button has its new one. WM_SETFONT hands over no ownership, so both members must
  // keep their fonts for as long as the controls use them.
  std::array<FontHandle, kLanguages.size()> languageFonts;
  for (std::size_t i = 0; i < kRackControls; ++i) {
    const auto control = static_cast<RackControl>(i);
    HFONT shown = font.get();
    if (IsLanguageButton(control)) {
      // Each language's name in its own language's face, whatever the window's language.
      const auto language = i - static_cast<std::size_t>(RackControl::btnEnglish);
      languageFonts[language] = MakeFont(kRackFont, static_cast<std::int32_t>(language), scale_);
      shown = languageFonts[language].get();
    }
    SendMessageW(Handle(control), WM_SETFONT, reinterpret_cast<WPARAM>(shown), TRUE);
  }
  font_ = std::move(font);
  languageFonts_ = std::move(languageFonts);
}

void RackWindow::Layout() {
  std::vector<FlowItem> items;
  // The loop ends at tblRack, so a control meant for the flow has to stand before it in the enum.
  // The table and the message line are passed to LayOutWindow separately.
  for (std::size_t i = 0; i < static_cast<std::size_t>(RackControl::tblRack); ++i) {
    const auto control = static_cast<RackControl>(i);
    HWND window = Handle(control);
    FlowItem item{.control = window, .width = TextWidth(window) + scale_(kButtonPadding)};
    if (control == RackControl::chkEverySetting)
      item.width = TextWidth(window) + scale_(kCheckBox);
    // The width fits the longest setting and not the selected one, so the controls after it do not
    // move when another is picked. With texts of 60, 75 and 90 pixels, the list gets 90 plus the
    // scaled arrow.
    if (control == RackControl::cmbBaudRate) {
      item.width = 0;
      for (const char* setting : LineSettingTable)
        item.width = std::max(item.width, TextWidth(window, WideFromUtf8(setting)));
      item.width += scale_(kListArrow);
      item.dropHeight = scale_(kListDrop);
    }
    item.toRight = control == RackControl::btnEnglish;
    items.push_back(item);
  }
  LayOutWindow(hwnd_, items,
               {.margin = scale_(kFlowMargin),
                .gap = scale_(kFlowGap),
                .lineHeight = TextHeight(Handle(RackControl::btnFindAll)) + scale_(kLineExtra),
                .list = Handle(RackControl::tblRack),
                .line = Handle(RackControl::pnMsg)});
}

void RackWindow::StartColumnWidths() {
  // In characters of the table's font; the user's own widths are kept after.
  HWND table = Handle(RackControl::tblRack);
  // A column of 10 characters is 80 pixels wide where a zero takes 8. Only the constructor calls
  // this, so a change of language does not undo widths the user has dragged.
  const int character = TextWidth(table, L"0");
  for (int column = 0; column < kRackColumns; ++column)
    SetColumnWidth(table, column,
                   kRackColumnCharacters[static_cast<std::size_t>(column)] * character);
}

void RackWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  HWND table = Handle(RackControl::tblRack);
  // The widths are scaled by new dpi over old, so this must run before scale_.dpi is overwritten.
  // A column of 120 pixels at 96 dpi becomes 180 at 144, which keeps the user's own proportions.
  // MulDiv rounds the result to the nearest pixel.
  for (int column = 0; column < kRackColumns; ++column)
    SetColumnWidth(
        table, column,
        MulDiv(ColumnWidth(table, column), static_cast<int>(dpi), static_cast<int>(scale_.dpi)));
  scale_.dpi = dpi;
  ApplyFonts();
  TakeSuggestedPlace(hwnd_, suggested);
  // The places are worked out again here whether or not the move changed the size, since the new
  // fonts alone change the widths of the texts.
  Layout();
}

void RackWindow::PlaceOnScreen() {
  // The width is counted in characters of the table's font, like the columns, while the height is
  // in layout pixels. The font must therefore be set before this runs.
  const int character = TextWidth(Handle(RackControl::tblRack), L"0");
  PlaceCentred(hwnd_, kRackStyle, {kRackWidthCharacters * character, scale_(kStartHeight)},
               scale_.dpi);
}

void RackWindow::Show(int showCommand) {
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  // Only the first showing puts the focus on the Find button; a later one leaves it where the user
  // had it.
  if (!shown_) {
    shown_ = true;
    SetFocus(Handle(RackControl::btnFindAll));
  }
}

}  // namespace korvel::win32

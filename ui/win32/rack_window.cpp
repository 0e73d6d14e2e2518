// What the rack window does with its messages: the buttons' clicks handed to the session, the
// workers' wake, the keyboard, closing, and a change of screen resolution.
#include "ui/win32/rack_window.h"

#include "core/messages.h"
#include "core/rack_look.h"
#include "core/utf8.h"
#include "ui/win32/application.h"
#include "ui/win32/keyboard.h"
#include "ui/win32/list_view.h"
#include "ui/win32/rack_journal.h"
#include "ui/win32/text.h"

namespace korvel::win32 {

// The session closes first because its workers' wake reads wakeTarget_, a member that is destroyed
// before session_. The journal goes next, as its window is owned by this one and it refers to the
// session. After a normal close this is the second call of RackSession::Close, which has to bear
// that.
RackWindow::~RackWindow() {
  session_->Close();
  journal_.reset();
  if (hwnd_ != nullptr)
    DestroyWindow(hwnd_);
}

std::wstring RackWindow::Word(RackWord word) const {
  return WideFromUtf8(session_->words().Text(word, session_->language()));
}

std::wstring RackWindow::CatalogueText(int row) const {
  const std::int32_t language = session_->language();
  return WideFromUtf8(ToUtf8(session_->catalogue().Message(row, language), language));
}

void RackWindow::Say(const std::wstring& text) {
  SetWindowTextW(Handle(RackControl::pnMsg), text.c_str());
}

void RackWindow::FindAll() {
  Say({});
  const bool everySetting =
      SendMessageW(Handle(RackControl::chkEverySetting), BM_GETCHECK, 0, 0) == BST_CHECKED;
  // The Drain that follows shows at once what the session already has waiting, without a wake
  // having to arrive.
  session_->FindAll(everySetting);
  Drain();
}

void RackWindow::SetBaudRate() {
  if (TargetsOf(session_->model(), SelectedPorts()).empty())
    return Say(Word(RackWord::NothingSelected));
  Say({});
  // The list is filled in the order of LineSettingTable and is not sorted, so the selected
  // position is the setting's index in that table.
  const auto setting =
      static_cast<std::int32_t>(SendMessageW(Handle(RackControl::cmbBaudRate), CB_GETCURSEL, 0, 0));
  session_->SetBaudRate(SelectedPorts(), setting);
}

void RackWindow::Clear() {
  // The targets are taken once, before the question. The message box runs its own message loop, so
  // a worker's wake can still change the model while it is open, and a second look could give
  // modules the user was not asked about.
  const std::vector<RackTarget> targets = TargetsOf(session_->model(), SelectedPorts());
  if (targets.empty())
    return Say(Word(RackWord::NothingSelected));
  const std::wstring question =
      WideFromUtf8(ClearConfirmation(targets, session_->words(), session_->language()));
  // Cancel is the default: Enter or Esc alone clears nothing.
  if (MessageBoxW(hwnd_, question.c_str(), Word(RackWord::Title).c_str(),
                  MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
    return;
  Say({});
  // The modules as the confirmation listed them, each aimed by its serial number.
  session_->Clear(targets);
}

void RackWindow::ReadCards() {
  if (TargetsOf(session_->model(), SelectedPorts()).empty())
    return Say(Word(RackWord::NothingSelected));
  Say({});
  session_->ReadCards(SelectedPorts());
}

void RackWindow::OpenJournal() {
  // The journal window is made at the first click and then kept, so later clicks only refresh and
  // show it.
  if (!journal_)
    journal_ = std::make_unique<RackJournal>(*session_, hwnd_);
  journal_->Open();
}

void RackWindow::SelectLanguage(std::int32_t index) {
  session_->SetLanguage(index);
  Relabel();
}

void RackWindow::Close() {
  // Every loop stops at its next safe point and every port is given back before it closes.
  session_->Close();
  DestroyWindow(hwnd_);
}

void RackWindow::OnCommand(int id) {
  // This undoes IdOf, turning a control's id back into its enum value. The check box needs no
  // case, since FindAll reads its state when it runs.
  switch (static_cast<RackControl>(id - kFirstRackId)) {
    case RackControl::btnFindAll:
      return FindAll();
    case RackControl::btnBaudRate:
      return SetBaudRate();
    case RackControl::btnClear:
      return Clear();
    case RackControl::btnReadCard:
      return ReadCards();
    case RackControl::btnStop:
      return session_->Stop();
    case RackControl::btnJournal:
      return OpenJournal();
    case RackControl::btnEnglish:
    case RackControl::btnChineseGB:
    case RackControl::btnChineseBIG5:
      // The distance from btnEnglish is the language's index: 0 for English, then 1 and 2. The
      // three buttons must therefore stay side by side in the enum, in the order of the languages.
      return SelectLanguage(id - IdOf(RackControl::btnEnglish));
    default:
      return;
  }
}

bool RackWindow::PreTranslate(MSG& message) {
  if (journal_ && journal_->PreTranslate(message))
    return true;
  // The journal is an owned window and not a child, so its messages stop here, and F5 typed there
  // does not start a search.
  if (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd))
    return false;
  // These keys are taken before DialogKeys, which passes on the rest. A negative GetKeyState means
  // that Ctrl is held down.
  if (message.message == WM_KEYDOWN && message.wParam == VK_F5) {
    FindAll();
    return true;
  }
  if (message.message == WM_KEYDOWN && message.wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
    SelectAll(Handle(RackControl::tblRack));
    return true;
  }
  return DialogKeys(hwnd_, message);
}

LRESULT RackWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATE && focus_.OnActivate(hwnd_, LOWORD(wParam) != WA_INACTIVE))
    return 0;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED)
        OnCommand(LOWORD(wParam));
      return 0;
    case WM_NOTIFY:
      // The result must be returned as it is, because the list view acts on the answer to its
      // custom draw notes.
      return OnTableNote(*reinterpret_cast<NMHDR*>(lParam));
    case kRackWake:
      Drain();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      // From here on a worker's wake finds no window and posts nothing.
      wakeTarget_ = nullptr;
      PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK RackWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return AnswerOf(window, message, wParam, lParam, &RackWindow::hwnd_, &RackWindow::OnMessage,
                  kRackTitle);
}

}  // namespace korvel::win32

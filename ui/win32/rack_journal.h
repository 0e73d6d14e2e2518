// The rack window's journal view as a Win32 window: the journal newest first, filtered by
// serial number and date as korvel-cli journal --serial and --since filter it, and
// "Export CSV..." writing the same CSV as korvel-cli journal --csv, to a file the system's
// save dialog asks for. Owned by the rack window; closing it hides it.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "core/rack_session.h"
#include "ui/win32/keyboard.h"
#include "ui/win32/look.h"
#include "ui/win32/rack_ids.h"

namespace korvel::win32 {

class RackJournal {
 public:
  // Builds the window, hidden, owned by `owner`. Raises std::runtime_error when Windows gives
  // no window.
  RackJournal(RackSession& session, HWND owner);
  ~RackJournal();
  RackJournal(const RackJournal&) = delete;
  RackJournal& operator=(const RackJournal&) = delete;

  HWND Handle() const { return hwnd_; }
  HWND Handle(JournalControl control) const { return controls_[static_cast<std::size_t>(control)]; }
  // Reads the journal again and shows the window in front.
  void Open();
  // Reads the journal again with the filter as it stands.
  void Reload();
  // The texts, fonts and headings in the session's language.
  void Relabel();
  // Tab, Space, Enter and Esc for this window; true when `message` was used up.
  bool PreTranslate(MSG& message);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id, int code);
  void CreateControls();
  void ApplyFonts();
  void Layout();
  void FitColumns();
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void AskAndExport();
  void ExportTo(const std::wstring& file);
  // A filter field's text as UTF-8, without the blanks around it.
  std::string Field(JournalControl control) const;
  std::wstring Word(RackWord word) const;

  RackSession& session_;
  HWND hwnd_ = nullptr;
  std::array<HWND, kJournalControls> controls_{};
  Scale scale_;
  FontHandle font_;
  FocusKeeper focus_;
};

}  // namespace korvel::win32

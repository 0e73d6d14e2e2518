// The rack window, "KORVEL V5 Rack", as a native Win32 window: every port of this machine in
// one ListView, found at once and worked on together. All it knows of the modules and their
// operations is the core's RackSession; this turns its rows into list rows and the user's
// input into its calls. Standard controls only, so a screen reader reads every text.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/languages.h"
#include "core/program.h"
#include "core/rack_session.h"
#include "ui/win32/keyboard.h"
#include "ui/win32/look.h"
#include "ui/win32/rack_ids.h"

namespace korvel::win32 {

class RackJournal;

// The message a worker's wake posts to the rack window: messages wait in the session's inbox.
inline constexpr UINT kRackWake = WM_APP + 1;

class RackWindow {
 public:
  // Builds the window, hidden, with its controls, and looks at every port. Raises
  // std::runtime_error when Windows gives no window.
  explicit RackWindow(Program& program);
  // Every worker stops and gives its port back before the window goes.
  ~RackWindow();
  RackWindow(const RackWindow&) = delete;
  RackWindow& operator=(const RackWindow&) = delete;

  HWND Handle() const { return hwnd_; }
  HWND Handle(RackControl control) const { return controls_[static_cast<std::size_t>(control)]; }
  void Show(int showCommand);
  // F5 and Ctrl+A anywhere in the window, and the dialog manager's keys (Tab, Space, Enter)
  // in it and in its journal; true when `message` was used up.
  bool PreTranslate(MSG& message);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // rack_window.cpp: the user's input, handed to the session
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id);
  void FindAll();
  void SetBaudRate();
  void Clear();
  void ReadCards();
  void OpenJournal();
  void SelectLanguage(std::int32_t index);
  void Close();
  void Say(const std::wstring& text);
  std::wstring Word(RackWord word) const;
  std::wstring CatalogueText(int row) const;

  // rack_window_build.cpp: the controls, their texts, fonts and places
  void CreateControls();
  void Relabel();
  void ApplyFonts();
  void Layout();
  void StartColumnWidths();
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void PlaceOnScreen();

  // rack_table.cpp: the rows as the session's model has them
  void MakeRows();
  void ShowRow(std::int32_t port);
  void ShowAll();
  void Drain();
  std::vector<std::int32_t> SelectedPorts() const;
  void SortBy(int column);
  LRESULT OnTableNote(NMHDR& note);
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw) const;

  std::unique_ptr<RackSession> session_;
  // Where a worker's wake posts, read on its thread: none until the window is made.
  std::atomic<HWND> wakeTarget_{nullptr};
  HWND hwnd_ = nullptr;
  std::array<HWND, kRackControls> controls_{};
  Scale scale_;
  FontHandle font_;  // in the window's language
  // Each language's button in its own language's face.
  std::array<FontHandle, kLanguages.size()> languageFonts_;
  std::unique_ptr<RackJournal> journal_;
  FocusKeeper focus_;
  int sortColumn_ = -1;
  bool ascending_ = true;
  bool shown_ = false;
};

}  // namespace korvel::win32

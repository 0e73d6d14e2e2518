// The rack window's and its journal's window classes, controls and ids: the windows build
// themselves with them, and the test driver finds the controls by their names, which are
// the Qt rack window's object names. No Windows header: the Linux side of the Wine test
// reads the names too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvel::win32 {

inline constexpr wchar_t kRackClass[] = L"TfrmRack";
inline constexpr wchar_t kRackJournalClass[] = L"TfrmRackJournal";

// The rack window's controls in the keyboard's order, which is the order they are made in.
enum class RackControl : std::uint8_t {
  btnFindAll,
  chkEverySetting,
  cmbBaudRate,
  btnBaudRate,
  btnClear,
  btnReadCard,
  btnStop,
  btnJournal,
  btnEnglish,
  btnChineseGB,
  btnChineseBIG5,
  tblRack,
  pnMsg,
  Count  // not a control
};
inline constexpr std::size_t kRackControls = static_cast<std::size_t>(RackControl::Count);
inline constexpr std::array<const char*, kRackControls> kRackControlNames = {
    "btnFindAll",  "chkEverySetting", "cmbBaudRate", "btnBaudRate", "btnClear",
    "btnReadCard", "btnStop",         "btnJournal",  "English",     "ChineseGB",
    "ChineseBIG5", "tblRack",         "pnMsg"};

// The journal window's controls, in the keyboard's order.
enum class JournalControl : std::uint8_t {
  lblSerial,
  edtSerial,
  lblDate,
  edtDate,
  btnExportCsv,
  btnClose,
  tblJournal,
  pnNote,
  Count  // not a control
};
inline constexpr std::size_t kJournalControls = static_cast<std::size_t>(JournalControl::Count);
inline constexpr std::array<const char*, kJournalControls> kJournalControlNames = {
    "lblSerial",    "edtSerial", "lblDate",    "edtDate",
    "btnExportCsv", "btnClose",  "tblJournal", "pnNote"};

// Child window ids, clear of IDOK and IDCANCEL, which the dialog manager sends for Enter and Esc.
inline constexpr int kFirstRackId = 201;
inline constexpr int kFirstJournalId = 301;

constexpr int IdOf(RackControl control) {
  return kFirstRackId + static_cast<int>(control);
}
constexpr int IdOf(JournalControl control) {
  return kFirstJournalId + static_cast<int>(control);
}

// The id of the control called `name` among `names`, counted from `first`; 0 for none.
template <std::size_t N>
constexpr int IdNamed(const std::array<const char*, N>& names, int first, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (name == names[i])
      return first + static_cast<int>(i);
  }
  return 0;
}

}  // namespace korvel::win32

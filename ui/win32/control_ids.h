// The window's class name and its controls' ids and names: the window builds itself
// with them, and the test driver finds the controls by them.
#pragma once

#include <windows.h>

#include <array>
#include <string_view>

namespace korvel::win32 {

// The window class is named after the window's class, as the original names it.
inline constexpr wchar_t kWindowClass[] = L"TfrmModule";
inline constexpr wchar_t kLampClass[] = L"TShape";
// The hidden application window that owns the main window and carries the taskbar entry.
inline constexpr wchar_t kApplicationClass[] = L"TApplication";

enum ControlId : int {
  kNoControl = 0,
  kBtnScan = 101,
  kPnSerial,
  kLblBaudRate,
  kCmbBaudRate,
  kBtnBaudRate,
  kPnVersion,
  kPnMsg,
  kShComm,
  kBtnExit,
  kBtnEng,
  kBtnGB,
  kBtnBIG5,
  kPnCustomer,
  kBtnClear,
  kChkLock,
  kBtnReadCard,
};

struct ControlName {
  std::string_view name;
  ControlId id;
};

// Every control that is a window (tmrBusy is a window timer, not a window).
inline constexpr std::array<ControlName, 16> kControlNames = {{
    {"btnScan", kBtnScan},
    {"pnSerial", kPnSerial},
    {"lblBaudRate", kLblBaudRate},
    {"cmbBaudRate", kCmbBaudRate},
    {"btnBaudRate", kBtnBaudRate},
    {"pnVersion", kPnVersion},
    {"pnMsg", kPnMsg},
    {"shComm", kShComm},
    {"btnExit", kBtnExit},
    {"btnEng", kBtnEng},
    {"btnGB", kBtnGB},
    {"btnBIG5", kBtnBIG5},
    {"pnCustomer", kPnCustomer},
    {"btnClear", kBtnClear},
    {"chkLock", kChkLock},
    {"btnReadCard", kBtnReadCard},
}};

constexpr ControlId ControlIdOf(std::string_view name) {
  for (const ControlName& control : kControlNames) {
    if (control.name == name)
      return control.id;
  }
  return kNoControl;
}

}  // namespace korvel::win32

namespace korvel::win32 {

// tmrBusy's id among the window's timers.
inline constexpr UINT_PTR kBusyTimer = 1;

}  // namespace korvel::win32

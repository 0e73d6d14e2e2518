// Steps the four operations share: running one safely, the attempt pause, the
// port held for one stretch of work, the refusal before a scan and the window
// disabled without the blinking lamp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/module_link.h"

namespace korvel {

class TfrmModule;

// Catalogue rows the operations show.
namespace msg {
inline constexpr int kStartScanModule = 1;
inline constexpr int kScanModule = 14;
inline constexpr int kScanCom = 18;
inline constexpr int kModuleInfoOk = 19;
inline constexpr int kModuleInfoError = 20;
inline constexpr int kModuleNotFind = 21;
inline constexpr int kReadCard = 28;
inline constexpr int kCancelReadCard = 29;
inline constexpr int kReadCardOk = 30;
inline constexpr int kReadCardError = 31;
inline constexpr int kSetBaudRate = 32;
inline constexpr int kSetBaudRateOk = 33;
inline constexpr int kSetBaudRateError = 34;
inline constexpr int kClearOk = 37;
inline constexpr int kClearError = 38;
}  // namespace msg

// Runs `body` as one operation, unless one is running already. Whatever path it leaves by, the port
// is closed and the window idle afterwards; an exception stops here and goes to the application's
// error display, never into the event loop.
void RunOperation(TfrmModule& form, void (*body)(TfrmModule&));

// The pause that opens every attempt.
void PauseBeforeAttempt(TfrmModule& form);
void Pause(TfrmModule& form, std::uint32_t milliseconds);

// " : #" and the port number, as the scan texts end.
std::string PortNumberText(std::int32_t n);

// Hourglass, window disabled through its Enabled alone (the lamp keeps its colour), pump.
void DisableWindow(TfrmModule& form);
// Window enabled, default cursor.
void EnableWindow(TfrmModule& form);

// Gives true when a scan has made the module ready; otherwise refuses with message 1,
// the red lamp and the low tone, the port untouched.
bool ReadyOrRefuse(TfrmModule& form);

// Shows message `row` in pnMsg and gives the lamp and tone of `success`.
void ShowOutcome(TfrmModule& form, bool success, int successRow, int failureRow);

// On the module's port at its present setting, up to `attempts` times: the attempt
// pause, the presence check "S01" (15 bytes) and, when it passes, `command`. True at the
// first answered command; false also when the port does not open.
bool AfterPresenceCheck(TfrmModule& form, int attempts, const std::function<bool()>& command);

// The port, open from construction to Close or destruction; closed only when this
// object opened it.
class ScopedCommPort {
 public:
  ScopedCommPort(ModuleLink& link, std::int32_t n, const std::string& setting)
      : link_(link), open_(link.OpenCommPort(n, setting.c_str())) {}
  ~ScopedCommPort() { Close(); }
  ScopedCommPort(const ScopedCommPort&) = delete;
  ScopedCommPort& operator=(const ScopedCommPort&) = delete;

  bool IsOpen() const { return open_; }
  void Close() {
    if (open_)
      link_.CloseCommPort();
    open_ = false;
  }

 private:
  ModuleLink& link_;
  bool open_;
};

}  // namespace korvel

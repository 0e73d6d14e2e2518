#include "platform/stop_request.h"

#include <windows.h>

namespace korvel {
namespace {

// At file scope because the console's control handler can reach nothing else. The handler
// runs on a thread of its own; the flag is only ever set, and read as a whole word.
volatile std::sig_atomic_t gStopRequested = 0;

// A closed console window ends the process once the handler returns, and at the latest
// 5 s after the close: the handler waits that long, so the command can finish its stop.
constexpr DWORD kCloseGraceMs = 5000;

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      gStopRequested = 1;
      return TRUE;
    case CTRL_CLOSE_EVENT:
      gStopRequested = 1;
      ::Sleep(kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

const volatile std::sig_atomic_t& CatchStopRequests() {
  ::SetConsoleCtrlHandler(OnControl, TRUE);
  return gStopRequested;
}

}  // namespace korvel

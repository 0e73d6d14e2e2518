// What the driver's steps share: reading a window's text from another process, printing a
// value as "name=value", waiting with a bound, and a window's picture as the screen shows it.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

namespace korvel::win32 {

// How often a wait looks again.
inline constexpr std::chrono::milliseconds kPoll{50};
// How long one message to the tool may take while it is busy in an operation.
inline constexpr UINT kReadTimeoutMs = 5000;

// The window text of `control`, UTF-8; "<none>" when there is no such window or it does not
// answer in time.
std::string Text(HWND control);
// The top-level window of class `windowClass` that `owner` owns (a tooltip, a dialog); with
// `shownOnly`, a shown one. None when there is none.
HWND OwnedWindow(HWND owner, const wchar_t* windowClass, bool shownOnly);
// A window's class name, UTF-8.
std::string ClassOf(HWND window);
// Prints "name=value" on a line of its own, at once.
void Print(const std::string& name, const std::string& value);
// The window once painted, as it shows on the screen (frame too), as a PNG file.
bool Shot(HWND window, const std::string& file);

// Until `done` gives true, at most `seconds`; false when the time ran out first.
template <typename Done>
bool WaitFor(double seconds, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

}  // namespace korvel::win32

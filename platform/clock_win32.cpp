// The machine's clock on Windows: the multimedia millisecond counter and Sleep, with the
// timer resolution raised to 1 ms while an operation asks for fine waits.
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include "platform/clock.h"

namespace korvel {

namespace {

constexpr UINT kFinePeriodMs = 1;

class SystemClock final : public Clock {
 public:
  void Sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }
  std::uint32_t timeGetTime() override { return ::timeGetTime(); }

  // The system counts the requests per process; each Begin is matched by one End.
  void BeginFinePrecision() override { ::timeBeginPeriod(kFinePeriodMs); }
  void EndFinePrecision() override { ::timeEndPeriod(kFinePeriodMs); }
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() {
  return std::make_unique<SystemClock>();
}

}  // namespace korvel

// The machine's clock on Windows: the multimedia millisecond counter and Sleep, with the
// timer resolution raised to 1 ms while an operation asks for fine waits; the local time
// from the system's time-zone rules.
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

namespace korvel {

namespace {

constexpr UINT kFinePeriodMs = 1;

// FILETIME counts 100 ns ticks from 1601-01-01; the Unix epoch is this many ticks later.
constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;

std::int64_t TicksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

FILETIME FileTimeOf(std::int64_t ticks) {
  const auto bits = static_cast<std::uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(bits & 0xFFFFFFFFu), static_cast<DWORD>(bits >> 32)};
}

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

std::string LocalTimestamp(std::chrono::system_clock::time_point when) {
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(when.time_since_epoch());
  const FILETIME utcTime = FileTimeOf(millis.count() * kTicksPerMillisecond + kUnixEpochTicks);
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  FILETIME localTime{};
  if (!FileTimeToSystemTime(&utcTime, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
      !SystemTimeToFileTime(&local, &localTime)) {
    local = utc;  // no zone rules to be had: UTC, said as such
    localTime = utcTime;
  }
  const long offset =
      static_cast<long>((TicksOf(localTime) - TicksOf(utcTime)) / (kTicksPerMillisecond * 60'000));
  const auto field = [](WORD value) { return static_cast<unsigned>(value); };
  char text[128];  // room for any values the fields can hold
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u%c%02ld:%02ld",
                field(local.wYear), field(local.wMonth), field(local.wDay), field(local.wHour),
                field(local.wMinute), field(local.wSecond), field(local.wMilliseconds),
                offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

}  // namespace korvel

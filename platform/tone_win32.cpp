// Outcome tones on Windows: the system's Beep, which returns when the tone has sounded.
#include <windows.h>

#include "platform/tone.h"

namespace korvel {

namespace {

class Win32Tone final : public Tone {
 public:
  void Beep(ToneFrequency frequency, ToneDuration duration) override {
    ::Beep(frequency.hertz, static_cast<DWORD>(duration.count()));
  }
};

}  // namespace

std::unique_ptr<Tone> MakeSystemTone() {
  return std::make_unique<Win32Tone>();
}

}  // namespace korvel

// Audible outcome signal: a tone of a frequency and a duration.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace korvel {

// A tone's pitch in hertz; its own type, so pitch and length cannot be swapped.
struct ToneFrequency {
  std::uint32_t hertz;
  bool operator==(const ToneFrequency&) const = default;
};
using ToneDuration = std::chrono::milliseconds;

class Tone {
 public:
  virtual ~Tone() = default;
  // Sounds `frequency` for `duration` and returns when it has sounded.
  virtual void Beep(ToneFrequency frequency, ToneDuration duration) = 0;
};

// No tone at all: a command line, or many ports at once, where sixteen tones would say nothing.
class SilentTone final : public Tone {
 public:
  void Beep(ToneFrequency, ToneDuration) override {}
};

// The platform's tone; without a sound device it waits the same time silently.
std::unique_ptr<Tone> MakeSystemTone();

}  // namespace korvel

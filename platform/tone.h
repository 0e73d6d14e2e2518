// Audible outcome signal: a tone of a frequency and a duration.
#pragma once

#include <cstdint>
#include <memory>

namespace korvel {

class Tone {
 public:
  virtual ~Tone() = default;
  // Sounds `frequency` Hz for `duration` ms and returns when it has sounded.
  virtual void Beep(std::uint32_t frequency, std::uint32_t duration) = 0;
};

// The platform's tone; without a sound device it waits the same time silently.
std::unique_ptr<Tone> MakeSystemTone();

}  // namespace korvel

// The ALSA tone backend, reachable by PCM name so tests can play into a file.
#pragma once

#include <memory>
#include <string>

#include "platform/tone.h"

namespace korvel {

// A tone that plays a sine on the ALSA PCM `pcmName` ("default" for the system one).
// When the PCM cannot be opened or fails midway, the rest of the time passes silently.
std::unique_ptr<Tone> MakeAlsaTone(std::string pcmName);

}  // namespace korvel

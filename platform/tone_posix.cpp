// Outcome tones on ALSA: a sine, 16-bit mono, written in blocking mode and drained.
#include "platform/detail/tone/alsa_tone.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <numbers>
#include <thread>
#include <vector>

namespace korvel {
namespace {

constexpr unsigned kSampleRate = 48000;
constexpr unsigned kLatencyUs = 50000;
constexpr double kAmplitude = 0.4 * 32767.0;
// Short fade at both ends so the tone starts and stops without a click.
constexpr unsigned kFadeSamples = kSampleRate / 400;

std::vector<std::int16_t> SineSamples(std::uint32_t frequency, std::uint32_t duration) {
  const std::size_t count = std::size_t{kSampleRate} * duration / 1000;
  std::vector<std::int16_t> samples(count);
  const double step = 2.0 * std::numbers::pi * frequency / kSampleRate;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t edge = std::min(i, count - 1 - i);
    const double fade = edge < kFadeSamples ? double(edge) / kFadeSamples : 1.0;
    samples[i] = static_cast<std::int16_t>(std::lround(kAmplitude * fade * std::sin(step * i)));
  }
  return samples;
}

// Owns one open PCM.
class Pcm {
 public:
  explicit Pcm(const std::string& name) {
    if (snd_pcm_open(&pcm_, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      pcm_ = nullptr;
      return;
    }
    if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           kSampleRate, 1, kLatencyUs) < 0) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
    }
  }
  ~Pcm() {
    if (pcm_ != nullptr)
      snd_pcm_close(pcm_);
  }
  Pcm(const Pcm&) = delete;
  Pcm& operator=(const Pcm&) = delete;

  bool IsOpen() const { return pcm_ != nullptr; }

  // Writes every sample and waits until they have been played; false on a failure
  // the driver could not recover from.
  bool PlayAll(const std::vector<std::int16_t>& samples) {
    std::size_t done = 0;
    while (done < samples.size()) {
      const snd_pcm_sframes_t written =
          snd_pcm_writei(pcm_, samples.data() + done, samples.size() - done);
      if (written < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0)
          return false;
        continue;
      }
      done += static_cast<std::size_t>(written);
    }
    return snd_pcm_drain(pcm_) >= 0;
  }

 private:
  snd_pcm_t* pcm_ = nullptr;
};

class AlsaTone final : public Tone {
 public:
  explicit AlsaTone(std::string pcmName) : pcmName_(std::move(pcmName)) {}

  void Beep(ToneFrequency frequency, ToneDuration duration) override {
    const auto end = std::chrono::steady_clock::now() + duration;
    {
      Pcm pcm(pcmName_);
      if (pcm.IsOpen())
        pcm.PlayAll(SineSamples(frequency.hertz, static_cast<std::uint32_t>(duration.count())));
    }
    // Without a device, after a failure, or on a PCM that does not keep time, the
    // caller still waits the tone's length, as it would with a working speaker.
    std::this_thread::sleep_until(end);
  }

 private:
  std::string pcmName_;
};

// alsa-lib reports every failed open on stderr; a machine without sound is normal here.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<Tone> MakeAlsaTone(std::string pcmName) {
  snd_lib_error_set_handler(&QuietAlsaErrors);
  return std::make_unique<AlsaTone>(std::move(pcmName));
}

std::unique_ptr<Tone> MakeSystemTone() {
  return MakeAlsaTone("default");
}

}  // namespace korvel

// Plays tones through a real ALSA PCM (the `file` plugin writing raw samples) and
// checks what was written; and that a missing device still takes the tone's time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/detail/tone/alsa_tone.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// A fresh folder for each test, removed with its contents at the end. mkdtemp writes the final
// name over the X's, so it needs a buffer it may change; removal errors are ignored so that the
// destructor does not throw.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "korvel-tone-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Joins little-endian byte pairs whatever the host's order: 00 80 gives -32768. Without the
// unsigned casts a low byte of FF would widen to -1 and wipe out the high byte. An odd last byte
// is dropped.
std::vector<std::int16_t> ReadSamples(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto low = static_cast<std::uint8_t>(bytes[2 * i]);
    const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    samples[i] = static_cast<std::int16_t>(low | (high << 8));
  }
  return samples;
}

// Full periods: rising passes through zero.
int RisingZeroCrossings(const std::vector<std::int16_t>& samples) {
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    // Zero counts as positive, so -5, 0, 5 is one crossing and not two.
    if (samples[i - 1] < 0 && samples[i] >= 0)
      ++crossings;
  }
  return crossings;
}

struct ToneCase {
  const char* name;
  std::uint32_t frequency;
  std::uint32_t duration;
};

void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << c.name;
}

class AlsaFileTone : public testing::TestWithParam<ToneCase> {};

TEST_P(AlsaFileTone, WritesASineOfTheFrequencyAndLength) {
  const ToneCase c = GetParam();
  // Declared before the tone, so the folder is removed only after the tone is destroyed.
  TempDir dir;
  const fs::path raw = dir.path() / "tone.raw";
  auto tone = MakeAlsaTone("file:'" + raw.string() + "',raw");

  const auto start = std::chrono::steady_clock::now();
  tone->Beep(ToneFrequency{c.frequency}, std::chrono::milliseconds(c.duration));
  const auto elapsed = std::chrono::steady_clock::now() - start;

  // The tone object still exists here, so Beep itself must have all samples in the file when it
  // returns.
  const std::vector<std::int16_t> samples = ReadSamples(raw);
  // Takes 48000 samples as one second: a 300 ms tone is 14400 samples, give or take 144.
  const double seconds = samples.size() / 48000.0;
  EXPECT_NEAR(seconds * 1000.0, c.duration, c.duration * 0.01);
  const double measured = RisingZeroCrossings(samples) / seconds;
  // The 2% leaves room for a crossing lost at the ends. In 120 ms one crossing is worth 8.3 Hz,
  // and 437 Hz allows 8.7.
  EXPECT_NEAR(measured, c.frequency, c.frequency * 0.02);
  int loud = 0;
  for (std::int16_t s : samples)
    loud += (s > 8000 || s < -8000) ? 1 : 0;
  // A sine is beyond 8000 either way for over a third of the time once its peak passes about 9240.
  EXPECT_GT(loud, static_cast<int>(samples.size() / 3)) << "the tone is audible, not silence";
  EXPECT_GE(elapsed, std::chrono::milliseconds(c.duration));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AlsaFileTone,
                         testing::Values(ToneCase{"Success", 1000, 300},
                                         ToneCase{"Failure", 300, 300},
                                         ToneCase{"ShortOddFrequency", 437, 120}),
                         [](const testing::TestParamInfo<ToneCase>& info) {
                           // GoogleTest allows only letters, digits and underscores here, so the
                           // names in the table must keep to them.
                           return std::string(info.param.name);
                         });

TEST(AlsaTone, WithoutADeviceWaitsTheToneSilently) {
  auto tone = MakeAlsaTone("korvel_no_such_pcm");
  const auto start = std::chrono::steady_clock::now();
  tone->Beep(ToneFrequency{1000}, std::chrono::milliseconds(300));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower bound is the rule: callers get the same timing with or without sound. The upper one
  // only catches a hang and leaves room for a slow machine.
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

}  // namespace
}  // namespace korvel

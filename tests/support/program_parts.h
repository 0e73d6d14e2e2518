// A Program's parts for tests: a registry file in a temp dir, a tone that records
// what it would sound, no trace. No Qt, so the core's tests use it too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/program.h"
#include "platform/tone.h"
#include "tests/support/system_settings.h"

namespace korvel::test {

// A fresh directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() / ("korvel-ui-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ToneCall {
  std::uint32_t frequency;
  std::uint32_t duration;
  bool operator==(const ToneCall&) const = default;
};

class RecordingTone final : public Tone {
 public:
  explicit RecordingTone(std::shared_ptr<std::vector<ToneCall>> beeps) : beeps_(std::move(beeps)) {}
  void Beep(ToneFrequency frequency, ToneDuration duration) override {
    beeps_->push_back({frequency.hertz, static_cast<std::uint32_t>(duration.count())});
  }

 private:
  std::shared_ptr<std::vector<test::ToneCall>> beeps_;
};

// The user's state folder of a test in `dir`; the journal goes in its "korvel-tools".
inline std::filesystem::path StateFolder(const TempDir& dir) {
  return dir.path() / "state";
}

// Program parts with a registry file in `dir` and a recording tone, on a first run. No face:
// a test that wants a journal names one; it goes below StateFolder(dir) all the same.
inline ProgramParts TestParts(const TempDir& dir, std::shared_ptr<std::vector<ToneCall>> beeps) {
  ForgetSystemSettings();
  UseStateFolder(StateFolder(dir));
  ProgramParts parts;
  parts.registryFile = dir.path() / "KORVEL_Tools.reg";
  parts.journalFolder = StateFolder(dir) / "korvel-tools";
  parts.tone = std::make_unique<RecordingTone>(std::move(beeps));
  parts.trace = Trace(false);
  return parts;
}

}  // namespace korvel::test

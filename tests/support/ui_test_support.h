// Shared pieces of the window tests: the offscreen application, a temp registry
// file, a recording tone and a Program built from them.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/program.h"
#include "tests/support/program_parts.h"
#include "ui/qt/application.h"

namespace korvel::test {

// Sets up the environment every GUI test needs before an application exists:
// no display, and a configuration home of its own.
inline void UseOffscreenEnvironment(const TempDir& home) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
}

// One application for the whole test process, created on first use. It is never
// destroyed: tearing Qt down among the static destructors at exit crashes.
inline KorvelApplication& Application() {
  static TempDir home;
  static int argc = 1;
  static char name[] = "korvel-ui-test";
  static char* argv[] = {name, nullptr};
  static KorvelApplication* app = nullptr;
  if (app == nullptr) {
    UseOffscreenEnvironment(home);
    app = new KorvelApplication(argc, argv);
    app->Title = kApplicationTitle;
  }
  return *app;
}

}  // namespace korvel::test

#include <QString>

#include "core/settings.h"
#include "ui/qt/main_window.h"

namespace korvel::test {

// A window on a Program of its own, with a registry file in a temp dir.
class WindowFixture {
 public:
  WindowFixture() : beeps_(std::make_shared<std::vector<ToneCall>>()) { Application(); }

  Program& program() {
    if (!program_)
      program_ = std::make_unique<Program>(TestParts(dir_, beeps_));
    return *program_;
  }
  // Built on first use, so a test can store settings before.
  TfrmModule& form() {
    if (!form_)
      form_ = std::make_unique<TfrmModule>(program());
    return *form_;
  }
  std::filesystem::path registryFile() const { return dir_.path() / "KORVEL_Tools.reg"; }
  void StoreLanguageFlag(const char* flag) const {
    ToolSettings settings;
    settings.LanguageFlag = flag;
    korvel::SaveLanguageFlag(registryFile(), settings);
  }
  void StoreScanBaudRateNo(std::int32_t index) const {
    ToolSettings settings;
    settings.ScanBaudRateNo = index;
    korvel::SaveScanSettings(registryFile(), settings);
  }
  std::string StoredLanguageFlag() const {
    ToolSettings settings;
    std::int32_t languageIndex = 0;
    LoadSettings(registryFile(), settings, languageIndex);
    return settings.LanguageFlag;
  }
  const std::vector<ToneCall>& beeps() const { return *beeps_; }

 private:
  TempDir dir_;
  std::shared_ptr<std::vector<ToneCall>> beeps_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<TfrmModule> form_;  // goes before the program it uses
};

inline QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

}  // namespace korvel::test

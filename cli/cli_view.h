// The window as the operations see it, played by the command line: nothing is drawn;
// what the operations show is kept for the printed result, the list and lock box hold
// what the options chose, and each pump runs the caller's hook (Ctrl-C, card limits).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/module_view.h"
#include "platform/tone.h"

namespace korvel::cli {

class CliView final : public ModuleView {
 public:
  CliView(std::int32_t listIndex, bool lockChecked)
      : listIndex_(listIndex), lockChecked_(lockChecked) {}

  void ShowText(InfoPanel panel, const std::string& bytes) override;
  std::int32_t ListIndex() const override { return listIndex_; }
  void SetListIndex(std::int32_t index) override { listIndex_ = index; }
  bool LockChecked() const override { return lockChecked_; }
  void SetBusy(std::uint8_t) override {}
  void SetWindowEnabled(bool) override {}
  void SetCursor(ScreenCursor) override {}
  void ShowLamp(Outcome outcome) override { outcome_ = outcome; }
  void SetCardFlash(bool on) override { flashing_ = on; }
  void SetReadCardCaption(const std::string&) override {}
  void SetOtherControlsEnabled(bool enabled) override { otherControlsEnabled_ = enabled; }
  bool OtherControlsEnabled() const override { return otherControlsEnabled_; }
  void ProcessMessages() override;
  void ShowError(const std::string& message) override { errors_.push_back(message); }

  // Catalogue bytes a panel shows now; "" before anything was shown there.
  std::string Text(InfoPanel panel) const;
  // The lamp of the last outcome; none before one.
  std::optional<Outcome> outcome() const { return outcome_; }
  bool Succeeded() const { return outcome_ == Outcome::Success && errors_.empty(); }
  // What escaped an operation.
  const std::vector<std::string>& errors() const { return errors_; }

  // Runs at every pump.
  std::function<void()> onPump;
  // Runs when the message panel shows a card (during the flash), with its bytes.
  std::function<void(const std::string&)> onCard;

 private:
  std::int32_t listIndex_;
  bool lockChecked_;
  std::map<InfoPanel, std::string> texts_;
  std::optional<Outcome> outcome_;
  bool flashing_ = false;
  bool otherControlsEnabled_ = true;
  std::vector<std::string> errors_;
};

// A command line never beeps; the outcome is in the output and the exit status.
class SilentTone final : public Tone {
 public:
  void Beep(ToneFrequency, ToneDuration) override {}
};

}  // namespace korvel::cli

/*
 * Stands in for the window by storing what the form sets, as current values and as histories that
 * tests compare. RunClick starts the operation behind a button and returns when it is done;
 * meanwhile each ProcessMessages call counts a pump and runs onPump, the one point where a test
 * can act in the middle of an operation.
 */
#include "tests/support/recording_controls.h"

namespace korvel::test {

void RecordingControls::SetCaption(Control control, const std::string& bytes) {
  // Each caption set is kept, repeats included, unlike the message texts below.
  if (control == Control::btnReadCard)
    readCardCaptions.push_back(bytes);
  for (std::size_t i = 0; i < kInfoPanels.size(); ++i) {
    // The position in kInfoPanels is used as the InfoPanel value, so the array and the enum must
    // keep the same order.
    if (kInfoPanels[i] == control)
      texts[static_cast<InfoPanel>(i)] = bytes;
  }
  if (control == Control::pnMsg && (messages.empty() || messages.back() != bytes))
    messages.push_back(bytes);
}

std::string RecordingControls::Text(InfoPanel panel) const {
  const auto found = texts.find(panel);
  return found == texts.end() ? std::string() : found->second;
}

void RecordingControls::SetEnabled(Control control, bool enabled) {
  if (enabled)
    disabled_.erase(control);
  else
    disabled_.insert(control);
  // The card loop's controls change together, the first of them first.
  if (control == kOtherControls.front()) {
    otherControlsEnabled = enabled;
    otherControlsChanges.push_back(enabled);
  }
}

void RecordingControls::SetColour(Control control, Colour colour) {
  if (control == Control::shComm) {
    // Any colour but yellow is recorded as a failure.
    lamps.push_back(colour == Colour::Yellow ? Outcome::Success : Outcome::Failure);
  } else if (control == Control::pnMsg) {
    const bool on = colour == Colour::Red;
    // Only the change to red counts: red, red, other, red makes two flashes.
    if (on && !flashing)
      ++flashes;
    flashing = on;
  }
}

void RecordingControls::SetListIndex(std::int32_t index) {
  listIndex = index;
  listIndexes.push_back(index);
}

void RecordingControls::SetWindowEnabled(bool enabled) {
  windowEnabled = enabled;
  // Stays true once the window was disabled, so a test can still tell after it is enabled again.
  sawWindowDisabled = sawWindowDisabled || !enabled;
}

void RecordingControls::ProcessMessages() {
  ++pumps;
  if (onPump)
    onPump();
}

std::optional<OperationResult> RunClick(MainForm& form, const RecordingControls& controls,
                                        Control button, std::function<bool()> stop) {
  Program& program = form.program();
  OperationRequest common = form.ModuleRequest();
  common.stopRequested = std::move(stop);
  switch (button) {
    case Control::btnScan:
      return ScanModule(
          program, form,
          ScanRequest{.common = common, .reach = kFullScan, .locked = controls.LockChecked()});
    case Control::btnBaudRate:
      return SetModuleBaudRate(
          program, form, BaudRateRequest{.common = common, .settingIndex = controls.ListIndex()});
    case Control::btnClear:
      return ClearCustomerRegister(program, form, common);
    case Control::btnReadCard:
      return ReadCard(program, form,
                      CardLoopRequest{.common = common, .keepReading = {}, .lineGoneFails = false});
    // Other controls start no operation, which the empty result tells apart from one that ran.
    default:
      return std::nullopt;
  }
}

}  // namespace korvel::test

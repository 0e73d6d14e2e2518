/*
 * Keeps the calls made on a view as plain fields that a test reads afterwards. Setters store the
 * latest value, and several also extend a history or a count, so a state that came and went still
 * shows. Each message pump runs the test's hook, if one is set.
 */
#include "tests/support/recording_view.h"

namespace korvel::test {

void RecordingView::ShowText(InfoPanel panel, const std::string& bytes) {
  texts[panel] = bytes;
  // Shown A, A, B, A, the history holds A, B, A: only a repeat of the last text is dropped.
  if (panel == InfoPanel::Message && (messages.empty() || messages.back() != bytes))
    messages.push_back(bytes);
}

std::string RecordingView::Text(InfoPanel panel) const {
  const auto found = texts.find(panel);
  return found == texts.end() ? std::string() : found->second;
}

void RecordingView::SetListIndex(std::int32_t index) {
  listIndex = index;
  listIndexes.push_back(index);
}

void RecordingView::SetBusy(std::uint8_t on) {
  // Exactly 1 means busy; 0 or 2 leaves the window enabled.
  busy = on == 1;
  SetWindowEnabled(!busy);
}

void RecordingView::SetWindowEnabled(bool enabled) {
  windowEnabled = enabled;
  sawWindowDisabled = sawWindowDisabled || !enabled;
}

void RecordingView::SetCardFlash(bool on) {
  // Counts only the step from off to on, so repeated "on" calls are one flash.
  if (on && !flashing)
    ++flashes;
  flashing = on;
}

void RecordingView::SetOtherControlsEnabled(bool enabled) {
  otherControlsEnabled = enabled;
  otherControlsChanges.push_back(enabled);
}

void RecordingView::ProcessMessages() {
  ++pumps;
  if (onPump)
    onPump();
}

}  // namespace korvel::test

// The operations' events as the main window shows them: for each, the control changes that
// come before its panel texts, the texts, and those that come after.
#include "core/main_form.h"
#include "core/messages.h"
#include "core/settings.h"

namespace korvel {

struct MainForm::Reactions {
  MainForm& form;

  // Scan Module makes the window busy through SetBusy; the others disable it directly, so
  // the lamp does not blink during them. Searching a port's setting (no kind) is no click.
  void Before(const event::Began& began) const {
    if (!began.kind)
      return;
    form.controls_.SetCursor(ScreenCursor::Hourglass);
    if (!form.findings_.empty()) {
      form.findings_.clear();
      form.ShowFindings();
    }
    if (began.kind != OperationKind::Scan)
      form.SetWindowEnabled(false);
  }
  void Before(const event::Busy& busy) const { form.SetBusy(busy.on ? 1 : 0); }
  // The list follows the setting being tried and ends on the one found, or on the default.
  void Before(const event::SettingTried& tried) const { form.controls_.SetListIndex(tried.index); }
  void Before(const event::ModuleAnswered& answered) const {
    form.answeredSerial_ = answered.serial;
  }
  void Before(const event::SerialRead& read) const {
    form.controls_.SetListIndex(LineSettingIndex(read.settingNo));
  }
  void Before(const event::ModuleNotFound&) const {
    form.controls_.SetListIndex(kDefaultLineSettingIndex);
  }
  // The loop keeps the window enabled, so a second click on Read Card reaches it.
  void Before(const event::CardLoopBegan&) const {
    form.controls_.SetCaption(Control::btnReadCard, form.Message(msg::kCancelReadCard));
    form.SetOtherControlsEnabled(false);
    form.SetWindowEnabled(true);
    form.controls_.SetCursor(ScreenCursor::Default);
  }
  void Before(const event::Card&) const { form.SetCardFlash(true); }
  void Before(const event::CardShown&) const { form.SetCardFlash(false); }
  void Before(const event::CardLoopEnded&) const {
    form.SetCardFlash(false);
    form.controls_.SetCaption(Control::btnReadCard, form.Message(msg::kReadCard));
    form.SetOtherControlsEnabled(true);
  }
  void Before(const event::Finished& finished) const {
    if (!finished.kind)
      return;
    if (finished.kind != OperationKind::Scan)
      form.SetWindowEnabled(true);
    form.controls_.SetCursor(ScreenCursor::Default);
  }
  // Idle again on every way out, also when something escaped the operation.
  void Before(const event::Released&) const {
    form.SetBusy(0);
    form.controls_.SetCursor(ScreenCursor::Default);
  }
  template <class Other>
  void Before(const Other&) const {}

  void After(const event::Concluded& outcome) const {
    form.ShowLamp(outcome.success ? Outcome::Success : Outcome::Failure);
  }
  // What escaped the operation, once its port is closed and its journal line written.
  void After(const event::Ended& ended) const {
    const OperationResult& result = ended.result;
    if (result.kind == OperationKind::Scan && result.success == false && !result.found) {
      form.findings_ = result.findings;
      form.ShowFindings();
    }
    if (!result.error.empty())
      form.controls_.ShowError(result.error);
  }
  template <class Other>
  void After(const Other&) const {}
};

void MainForm::OnEvent(const OperationEvent& event) {
  const Reactions reactions{*this};
  std::visit([&reactions](const auto& what) { reactions.Before(what); }, event.what);
  for (const PanelText& text :
       PanelTextsOf(event, program_.MessageCatalogue, program_.LanguageIndex))
    ShowText(text.panel, text.bytes);
  std::visit([&reactions](const auto& what) { reactions.After(what); }, event.what);
}

}  // namespace korvel

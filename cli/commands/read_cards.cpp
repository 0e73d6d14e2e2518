// read-cards: the window's card loop, one line per card, until the count or the time ends
// it, the way a second click on Read Card ends it in the window, or Ctrl-C stops it.
#include <chrono>
#include <optional>

#include "cli/aim.h"
#include "cli/commands/commands.h"
#include "cli/module_result.h"
#include "cli/session.h"
#include "core/commands.h"
#include "core/messages.h"
#include "core/operations.h"
#include "core/settings.h"

namespace korvel::cli {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Prints each card the loop reads, counts them and decides, at each pump, whether the loop
// goes on.
class CardLoop final : public OperationObserver {
 public:
  explicit CardLoop(Session& s) : s_(s), texts_(s.Texts()) {
    if (s.options.seconds)
      deadline_ = SteadyClock::now() + std::chrono::seconds(*s.options.seconds);
  }

  // The card as the operation read it, so the line shows what the journal will hold: the id
  // from the reply itself and when it was read.
  void OnEvent(const OperationEvent& event) override {
    texts_.OnEvent(event);
    if (const auto* card = std::get_if<event::Card>(&event.what)) {
      ++cards_;
      const std::string id = ModuleText(card->card.id);
      const std::string& time = card->card.time;
      s_.Print(JsonObject().Text("card", id).Text("time", time), {time + "  " + id});
    }
  }

  // Only the limits end the loop here; Ctrl-C stops it at its next pause, as it stops
  // every other operation, and a line that takes no more bytes ends it in the operation.
  void OnPump() {
    const bool enough = s_.options.count && cards_ >= *s_.options.count;
    const bool late = deadline_ && SteadyClock::now() >= *deadline_;
    // Output that cannot be written ends the loop as well: nobody sees the cards.
    if (enough || late || s_.out.fail())
      s_.program.CardReading = false;
  }

  int cards() const { return cards_; }
  const PanelTexts& texts() const { return texts_; }

 private:
  Session& s_;
  PanelTexts texts_;
  std::optional<SteadyClock::time_point> deadline_;
  int cards_ = 0;
};

}  // namespace

int RunReadCards(Session& s) {
  if (const int status = AimAtModule(s, true); status != kExitOk)
    return status;
  const ToolSettings& settings = s.program.ToolSettings;
  const std::int32_t port = settings.ScanCommNo;
  CardLoop loop(s);
  s.program.link().SetMessagePump([&loop] { loop.OnPump(); });
  // A script must not read "Read Card Ok" from a reader that is not there: a line that takes
  // no more bytes (the adapter pulled out, the device gone) fails the loop.
  const OperationResult result = s.Ran(
      ReadCard(s.program, loop,
               CardLoopRequest{.common = s.Request(), .keepReading = {}, .lineGoneFails = true}));
  s.program.link().SetMessagePump({});
  if (result.lineGone)
    return s.Fail({PortWithDevice(s, port) + ": " + kLineGoneText},
                  s.Utf8(s.program.Message(msg::kReadCardError)));
  if (!result.Succeeded())
    return ReportFailure(s, loop.texts(), result, port);
  const std::string message = s.Utf8(loop.texts().Text(InfoPanel::Message));
  JsonObject json = s.Result(true);
  AddModuleFields(s, json, port, settings.ScanBaudRate, ModuleText(s.answeredSerial));
  json.Number("cards", loop.cards()).Text("message", message);
  s.Print(json, {message + " (" + std::to_string(loop.cards()) + " cards)"});
  return kExitOk;
}

}  // namespace korvel::cli

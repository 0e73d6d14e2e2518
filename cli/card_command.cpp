// read-cards: the window's card loop, one line per card, until the count or the time ends
// it, the way a second click on Read Card ends it in the window, or Ctrl-C stops it.
#include <chrono>
#include <optional>

#include "cli/aim.h"
#include "cli/cli_view.h"
#include "cli/session.h"
#include "core/commands.h"
#include "core/messages.h"
#include "core/operations.h"
#include "core/settings.h"
#include "core/utf8.h"

namespace korvel::cli {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Counts the cards and decides, at each pump, whether the loop goes on.
class CardLoop {
 public:
  explicit CardLoop(Session& s) : s_(s) {
    if (s.options.seconds)
      deadline_ = SteadyClock::now() + std::chrono::seconds(*s.options.seconds);
  }

  // The card as the operation keeps it, so the line shows what the journal will hold: the id
  // from the reply itself (the panel's text is only its display form) and when it was read.
  void OnCard() {
    ++cards_;
    const CardRead& read = s_.program.LastOperation.lastCard;
    const std::string id = ToUtf8(read.id, 0);
    const std::string& time = read.time;
    s_.Print(JsonObject().Text("card", id).Text("time", time), {time + "  " + id});
  }

  // Only the limits end the loop here; Ctrl-C stops it at its next pause, as it stops
  // every other operation.
  void OnPump() {
    const bool enough = s_.options.count && cards_ >= *s_.options.count;
    const bool late = deadline_ && SteadyClock::now() >= *deadline_;
    // A line that takes no more bytes (the adapter pulled out, the device gone) ends it
    // too: a script must not read "Read Card Ok" from a reader that is not there.
    lineGone_ = lineGone_ || s_.program.link().LastError() == TransactError::WriteFailed;
    s_.program.LastOperation.lineGone = lineGone_;
    // Output that cannot be written ends the loop as well: nobody sees the cards.
    if (enough || late || lineGone_ || s_.out.fail())
      s_.program.CardReading = false;
  }

  int cards() const { return cards_; }
  bool lineGone() const { return lineGone_; }

 private:
  Session& s_;
  std::optional<SteadyClock::time_point> deadline_;
  int cards_ = 0;
  bool lineGone_ = false;
};

}  // namespace

int RunReadCards(Session& s) {
  if (const int status = AimAtModule(s, true); status != kExitOk)
    return status;
  const ToolSettings& settings = s.program.ToolSettings;
  const std::int32_t port = settings.ScanCommNo;
  CliView view(LineSettingIndex(settings.ScanBaudRateNo), true);
  CardLoop loop(s);
  view.onCard = [&loop](const std::string&) { loop.OnCard(); };
  view.onPump = [&loop] { loop.OnPump(); };
  s.program.link().SetMessagePump([&view] { view.ProcessMessages(); });
  ReadCard(s.program, view);
  s.program.link().SetMessagePump({});
  if (loop.lineGone())
    return s.Fail({PortWithDevice(s, port) + ": " + kLineGoneText},
                  s.Utf8(s.program.Message(msg::kReadCardError)));
  if (!view.Succeeded())
    return ReportFailure(s, view, port);
  const std::string message = s.Utf8(view.Text(InfoPanel::Message));
  JsonObject json = s.Result(true);
  AddModuleFields(s, json, port, settings.ScanBaudRate, ToUtf8(s.program.AnsweredSerial, 0));
  json.Number("cards", loop.cards()).Text("message", message);
  s.Print(json, {message + " (" + std::to_string(loop.cards()) + " cards)"});
  return kExitOk;
}

}  // namespace korvel::cli

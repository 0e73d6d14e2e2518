// What an operation tells while it runs, in the order it happens: the words of the module's
// work (a port and setting tried, a module answering, its serial number, version and customer
// text read, a card read, the outcome with its catalogue message), not of any window. A face
// turns them into its own output: the main form into its controls, korvel-cli into lines.
// Events are values, so a face whose operations run on threads of their own can pass them
// on to its own thread; each names the port it concerns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/operation_result.h"
#include "core/port_finding.h"
#include "link/line_heard.h"
#include "link/transact_result.h"
#include "platform/port_error.h"

namespace korvel::event {

// The operation begins (after a stop asked for before it, it does not).
struct Began {
  std::optional<OperationKind> kind;
};
// The scan's busy state, from its start to just before its outcome.
struct Busy {
  bool on;
};
// A scan begins: over the remembered port (the event's port) and then COMfirst to COMlast.
// The module found before is no longer ready.
struct ScanStarted {
  std::int32_t first;
  std::int32_t last;
};
// Port n is about to be tried at this line setting (`index` in LineSettingTable).
struct SettingTried {
  std::int32_t index;
  std::string setting;
};
// The port did not open at this setting.
struct PortNotOpened {
  std::string setting;
  std::optional<PortError> error;
};
// The port opened: the scan asks there whether a module answers.
struct Probing {};
// One transaction: its command, whether its reply was accepted, why there was none, and what
// the line brought meanwhile.
struct Attempt {
  std::string command;
  bool accepted;
  std::optional<TransactError> error;
  LineHeard heard;
};
// What each port the operation reached showed, in port order (told before the outcome).
struct PortsChecked {
  std::vector<PortFinding> ports;
};
// A presence check was answered, here, by the module with this serial number (the required
// one or not).
struct ModuleAnswered {
  std::string setting;
  std::int32_t settingNo;
  std::string serial;
};
// The scan's module: its serial number, and the setting it answered at.
struct SerialRead {
  std::int32_t settingNo;
  std::string serial;
};
struct VersionRead {
  std::string version;
};
struct CustomerRead {
  std::string customer;
};
// The scan read all three: the module is ready. `device` is what its port resolved to ("":
// none), which names the port where no COM number does.
struct ModuleInformed {
  std::string device;
};
// The scan found the module but could not read its version or customer text.
struct InformationMissing {
  std::string device;
};
// The scan found no module, or not the required one.
struct ModuleNotFound {};
// A baud-rate change is about to ask the module to switch to this setting.
struct Switching {
  std::int32_t index;
  std::string setting;
};
// The module answered the change: it speaks at this setting now.
struct Switched {
  std::int32_t index;
  std::string setting;
};
// The customer register is about to be cleared.
struct Clearing {};
// The card loop is about to start the reader.
struct CardLoopStarting {};
// The start attempts are over: `reading` when the reader answered and the loop runs, at this
// line setting, on the module with this serial number (as its presence check read it, or as
// the request knew it; "" when neither did), at the device the port resolved to ("": none).
struct CardLoopBegan {
  bool reading;
  std::string setting;
  std::string serial;
  std::string device;
};
// A card the loop read, shown now for kCardFlash; `count` cards were read so far, this one
// included.
struct Card {
  CardRead card;
  std::int64_t count;
};
// The card has been shown its while.
struct CardShown {};
// The card loop is over (also when it never ran).
struct CardLoopEnded {};
// The scan's save of the module it found, once waited for.
struct Saved {
  SettingsResult result;
};
// The outcome, signalled now with its catalogue message (`row`); `announced` when the
// operation said that message before, with the port (the scan's).
struct Concluded {
  bool success;
  int row;
  bool announced;
};
// The operation's own work is over (not reached when something escaped it or it stopped).
struct Finished {
  std::optional<OperationKind> kind;
};
// Whatever way it ended: the port it opened is closed, and it is idle again.
struct Released {};
// The operation is over, with what it did.
struct Ended {
  OperationResult result;
};

}  // namespace korvel::event

namespace korvel {

using EventWhat =
    std::variant<event::Began, event::Busy, event::ScanStarted, event::SettingTried,
                 event::PortNotOpened, event::Probing, event::Attempt, event::ModuleAnswered,
                 event::SerialRead, event::VersionRead, event::CustomerRead, event::ModuleInformed,
                 event::InformationMissing, event::ModuleNotFound, event::Switching,
                 event::Switched, event::Clearing, event::PortsChecked, event::CardLoopStarting,
                 event::CardLoopBegan, event::Card, event::CardShown, event::CardLoopEnded,
                 event::Saved, event::Concluded, event::Finished, event::Released, event::Ended>;

struct OperationEvent {
  // The port it concerns: the one the operation works at now (0 before it reached one).
  std::int32_t port;
  EventWhat what;
};

// Hears an operation's events, on the thread that runs it.
class OperationObserver {
 public:
  virtual ~OperationObserver() = default;
  virtual void OnEvent(const OperationEvent& event) = 0;
};

// Calls for std::visit, one lambda per event kind: Overloaded{[](const event::Card&) {...}, ...}.
template <class... Calls>
struct Overloaded : Calls... {
  using Calls::operator()...;
};
// Spelled out for compilers without C++20's deduction for aggregates (clang before 17).
template <class... Calls>
Overloaded(Calls...) -> Overloaded<Calls...>;

}  // namespace korvel

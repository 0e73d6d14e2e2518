// Why a port gave no module, in one word: what the operations saw there, kept per port from
// the open's result and from what each presence check ("S01") received, the strongest that
// applies. A face shows the word, the settings at which bytes came, how many, and a sentence
// for a person saying the likely cause and the next step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "link/line_heard.h"
#include "platform/port_error.h"

namespace korvel {

// Weakest first: a port keeps the strongest it showed at any setting.
enum class FindingKind {
  Missing,       // no device there
  NotATerminal,  // something there, but no serial line
  Refused,       // this user may not open it (or the system would not)
  Busy,          // another program holds it
  Silent,        // it opened; nothing came at any setting tried
  Noise,         // bytes, but never a frame (a stream counts here)
  BadCheck,      // frames that end in CR whose check characters are wrong
  WrongLength,   // a frame of the module's lead that checks but has the wrong length
  WrongKind,     // a frame under the card reader's lead or another
  Echo,          // the tool's own frame came back
  Incomplete,    // a module answered "S01", but its version or customer text failed
  Answered,      // a module answered
};

// The sentence a finding says; most kinds have one, an open's failure may have another.
enum class FindingHintId {
  Missing,
  NotATerminal,
  Permission,
  OpenFailed,
  Busy,
  OwnTerminal,
  Silent,
  Noise,
  BadCheck,
  WrongLength,
  WrongKind,
  Echo,
  Incomplete,
  Answered,
};

struct PortFinding {
  std::int32_t port = 0;
  std::string device;  // what the port resolved to; "": none
  FindingKind kind = FindingKind::Missing;
  FindingHintId hint = FindingHintId::Missing;
  std::vector<std::string> settings;   // where bytes came (or a module answered), as tried
  std::uint64_t bytes = 0;             // every byte received at the port
  std::optional<PortError> openError;  // why it did not open, when it did not

  bool operator==(const PortFinding&) const = default;
};

// The JSON word: "answered", "bad-check", "not-a-terminal", ...
std::string_view FindingWord(FindingKind kind);
// The sentence in language `languageIndex` (catalogue bytes, as the catalogue encodes that
// language; English where a character has no form there), the settings put in.
std::string FindingHint(const PortFinding& finding, std::int32_t languageIndex);

// What one presence check showed: answered, or what its bytes were (`expectedLength`: the
// reply's length, lead to CR).
FindingKind KindOfAttempt(const LineHeard& heard, bool answered, std::int32_t expectedLength);
// The finding of a port that did not open.
FindingKind KindOfOpenError(const PortError& error);

// The findings of one operation, a port at a time as it works: each event of the port
// (opened or not, a presence check) keeps the strongest finding so far.
class FindingsLog {
 public:
  void NotOpened(std::int32_t port, const std::string& device, const PortError& error);
  void Opened(std::int32_t port, const std::string& device);
  void Checked(std::int32_t port, const std::string& setting, const LineHeard& heard, bool answered,
               std::int32_t expectedLength);
  // The module answered its presence check but not the rest: the port's finding says so.
  void Incomplete(std::int32_t port);
  // In port order, one per port reached.
  const std::vector<PortFinding>& findings() const { return findings_; }

 private:
  PortFinding& At(std::int32_t port, const std::string& device);
  std::vector<PortFinding> findings_;
};

// The ports whose finding is not `missing`, and the number that are.
struct FindingsSummary {
  std::vector<PortFinding> shown;
  std::int32_t missing = 0;
};
FindingsSummary Summarise(const std::vector<PortFinding>& findings);

// One line of a finding for a person, in catalogue bytes as FindingHint:
// "COM4: bad-check at 9600,n,8,1, 30 bytes: a device answers at ..." (`portName`: how the
// face names the port).
std::string FindingLine(const PortFinding& finding, const std::string& portName,
                        std::int32_t languageIndex);

// "14 ports without a device".
std::string MissingLine(std::int32_t missing);
// The findings as a window's note says them, in catalogue bytes: a line for each port whose
// finding is not `missing`, then how many are; empty without findings.
std::string FindingsNote(const std::vector<PortFinding>& findings, std::int32_t languageIndex);

// The finding's fields in a JSON object: "finding", "settings", "bytes" and "hint" (in UTF-8).
JsonObject& AddFindingFields(JsonObject& json, const PortFinding& finding,
                             std::int32_t languageIndex);
// Every finding as an object, in port order: "port" (null for a device no COM number maps)
// and "device" (null: none), then its fields.
std::vector<JsonObject> FindingsJson(const std::vector<PortFinding>& findings,
                                     std::int32_t languageIndex);

}  // namespace korvel

// The journal: one JSON line for every finished operation of every face, in the user's
// journal file (platform/journal_file.h), so that a day's work can be looked back on and a
// customer text that a clear wiped is kept; a card loop also leaves a line when it starts and
// one for each card as it is read. It holds nothing but what the module replied and the
// tool's own words, and no line is longer than kJournalLineBound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/operation_events.h"
#include "core/operation_result.h"
#include "core/port_finding.h"
#include "core/program.h"

namespace korvel {

// One line of the journal. Texts are UTF-8; what the module sent is taken byte for byte as
// Latin-1, as korvel-cli shows it. A field that does not apply stays empty and reads null.
struct JournalEntry {
  std::string time;       // LocalTimestamp() when the operation ended
  std::string face;       // "window", "win32", "cli"
  std::string operation;  // OperationName()
  // The module worked on; none when the operation reached no port (refused, or a scan that
  // found nothing). A device no COM number maps has no port.
  std::optional<std::int32_t> port;
  std::optional<std::string> device;
  std::optional<std::string> setting;     // the line setting it spoke at
  std::optional<std::string> newSetting;  // set-baud: the setting it switches the module to
  std::optional<std::string> serial;
  std::optional<std::string> version;
  std::optional<std::string> customer;        // scan: the customer text it read
  std::optional<std::string> customerBefore;  // clear: the text the module's last scan read
  // "ok", "failed", "stopped"; a card loop's first line "started", a card's line "card".
  std::string outcome;
  std::optional<int> message;         // the catalogue row shown with the outcome
  std::optional<std::string> text;    // that row in English, as shown (a scan's with its port)
  std::optional<std::string> error;   // what ended the operation: what escaped it, a line gone
  std::optional<std::int64_t> cards;  // read-cards: the cards read (a card's line: its number)
  std::optional<std::string> card;    // a card's line: the card's identifier
  // A failed scan: what each port it reached showed (FindingsJson, in English).
  std::optional<std::vector<PortFinding>> ports;
};

// "scan", "set-baud", "clear", "read-cards".
const char* OperationName(OperationKind kind);

// The entry for `result`, an operation of the face `program` names that just ended, timed
// now. Version and customer text of a module an operation other than a scan worked on come
// from the last scan of that module: this program's when the serial numbers agree, else the
// journal's last successful scan line of that serial number.
JournalEntry JournalEntryOf(const Program& program, const OperationResult& result);

// The entry as one JSON object and a newline: every field in the order above, always present,
// but "ports", which only a failed scan's line has, last.
// An entry whose texts would take the line past kJournalLineBound has each of them cut.
std::string JournalLine(const JournalEntry& entry);

// Appends the entry to the program's journal; a line not written goes to its journal reporter.
void WriteJournal(Program& program, const JournalEntry& entry);

// At the end of one of the four operations: its line, when the program journals. Never
// raises: the journal never fails an operation.
void JournalOperation(Program& program, const OperationResult& result) noexcept;

// The journal as an observer of the operations on `program`: each of the four operations'
// line once it has ended (before the face hears of the end), and the card loop's lines as it
// runs: "started" once the reader answered, then "card" for each card as it is read, so a
// loop that is killed loses no card already read, and none is kept in memory. Every line of
// a loop names its port and module. Never raises, as the journal never fails an operation;
// writes nothing when the program keeps no journal.
class OperationJournal final : public OperationObserver {
 public:
  explicit OperationJournal(Program& program) : program_(program) {}
  void OnEvent(const OperationEvent& event) override;

 private:
  void LoopBegan(std::int32_t port, const event::CardLoopBegan& began) noexcept;
  void CardRead(const event::Card& card) noexcept;

  Program& program_;
  std::optional<JournalEntry> loop_;  // what each line of this loop says of port and module
};

// What the last successful scan of the module with serial number `serial` (UTF-8) read, as
// the journal in `folder` holds it, looked for from its newest line back (at most
// kJournalLookBackBytes); nothing when no line says.
struct ScannedModule {
  std::optional<std::string> serial;
  std::optional<std::string> version;
  std::optional<std::string> customer;
};
std::optional<ScannedModule> LastScanOf(const std::filesystem::path& folder,
                                        const std::string& serial);

}  // namespace korvel

// The journal: one JSON line for every finished operation of every face, in the user's
// journal file (platform/journal_file.h), so that a day's work can be looked back on and a
// customer text that a clear wiped is kept. It holds nothing but what the module replied and
// the tool's own words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/operation_events.h"
#include "core/operation_result.h"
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
  std::optional<std::string> customer;         // scan: the customer text it read
  std::optional<std::string> customerBefore;   // clear: the text the module's last scan read
  std::string outcome;                         // "ok", "failed", "stopped"
  std::optional<int> message;                  // the catalogue row shown with the outcome
  std::optional<std::string> text;             // that row in English
  std::optional<std::string> error;            // what escaped the operation
  std::optional<std::vector<CardRead>> cards;  // read-cards: every card, in order
};

// "scan", "set-baud", "clear", "read-cards".
const char* OperationName(OperationKind kind);

// The entry for `result`, an operation of the face `program` names that just ended, timed
// now. Version and customer text of a module an operation other than a scan worked on come
// from the last scan of that module: this program's when the serial numbers agree, else the
// journal's last successful scan line of that serial number.
JournalEntry JournalEntryOf(const Program& program, const OperationResult& result);

// The entry as one JSON object and a newline: every field in the order above, always present.
std::string JournalLine(const JournalEntry& entry);

// Appends the entry to the program's journal; a line not written goes to its journal reporter.
void WriteJournal(Program& program, const JournalEntry& entry);

// At the end of one of the four operations: its line, when the program journals. Never
// raises: the journal never fails an operation.
void JournalOperation(Program& program, const OperationResult& result) noexcept;

// The journal as an observer of the operations on `program`: each of the four operations'
// line once it has ended (before the face hears of the end).
class OperationJournal final : public OperationObserver {
 public:
  explicit OperationJournal(Program& program) : program_(program) {}
  void OnEvent(const OperationEvent& event) override;

 private:
  Program& program_;
};

// What the last successful scan of the module with serial number `serial` (UTF-8) read, as
// the journal in `folder` holds it; nothing when no line says.
struct ScannedModule {
  std::optional<std::string> version;
  std::optional<std::string> customer;
};
std::optional<ScannedModule> LastScanOf(const std::filesystem::path& folder,
                                        const std::string& serial);

}  // namespace korvel

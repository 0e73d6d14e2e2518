// The rack window's view of the journal: its lines newest first, filtered by serial number
// and date as korvel-cli journal --serial and --since filter them, and the CSV export, the
// same bytes as korvel-cli journal --csv with the same filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/journal_csv.h"
#include "core/rack_texts.h"

namespace korvel {

enum class JournalViewColumn { Time, Operation, Port, Serial, Outcome, Message, Cards, Count };
inline constexpr int kJournalViewColumns = static_cast<int>(JournalViewColumn::Count);

// One line as the view shows it, each cell UTF-8 as the journal holds it (control
// characters written out).
struct JournalViewRow {
  std::string time;
  std::string operation;  // "scan", "set-baud", "clear", "read-cards"
  std::string port;
  std::string serial;
  std::string outcome;  // "ok", "failed", "stopped", "started", "card"
  std::string message;  // the message in English, as shown, or the error
  std::string cards;    // the count, and a card's identifier
};

// The view keeps this many lines, the newest: a day's bench work and more, in bounded memory
// whatever the journal's size.
inline constexpr std::size_t kJournalViewRows = 5000;

struct JournalView {
  std::vector<JournalViewRow> rows;  // newest first
  std::size_t damaged = 0;           // lines passed over as damaged
  std::string problem;               // why the journal could not be read; "" when it could
};

// The filter the view's two fields make: a serial number ("" none) and a date or moment
// ("" none; anything SinceMillis does not take is `valid` false).
struct ViewFilter {
  JournalFilter filter;
  bool valid = true;
};
ViewFilter ViewFilterOf(const std::string& serial, const std::string& since);
// The filter the view reads with: a date still being typed filters nothing out yet.
JournalFilter ShownFilter(const ViewFilter& view);

JournalView ReadJournalView(const std::filesystem::path& folder, const JournalFilter& filter,
                            std::size_t keep = kJournalViewRows);

// A column's heading in the language, UTF-8.
std::string JournalViewHeading(JournalViewColumn column, const RackWords& words,
                               const MessageCatalogue& catalogue, std::int32_t language);
// A cell in the language: the operation and outcome words translated, the rest as stored.
std::string JournalViewCell(const JournalViewRow& row, JournalViewColumn column,
                            const RackWords& words, const MessageCatalogue& catalogue,
                            std::int32_t language);

// Writes the filtered journal as CSV to `file` (replacing it); "" when done, else the cause.
std::string ExportJournalCsv(const std::filesystem::path& folder, const JournalFilter& filter,
                             const std::filesystem::path& file);

}  // namespace korvel

// The journal read back: each stored line's fields, the filter of korvel-cli journal (--serial,
// --since) and of the rack window's journal view, and the CSV both export, so the two give
// the same file byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_read.h"
#include "platform/journal_file.h"

namespace korvel {

// Milliseconds since 1970-01-01 UTC of a date ("2026-12-17": its first moment) or a date and
// time ("2026-12-17T08:00", with seconds and a fraction if wished, "T" or a space between),
// in local time unless an offset follows ("Z", "+01:00", "+0100"), as the journal's own times
// have. Nothing for any other text.
std::optional<std::int64_t> SinceMillis(std::string_view text);

// One stored line, its fields as written and read only when asked for, so that a long line
// (an earlier version's card loop) costs little beyond its own text.
class StoredJournalLine {
 public:
  explicit StoredJournalLine(std::vector<JsonMember> members) : members_(std::move(members)) {}

  // No version of the tool wrote a field this long, but for the card list of old: such a line
  // is damaged, and reading it would cost many times its size.
  bool Plausible() const;
  std::optional<JsonValue> Field(std::string_view name) const;
  // A text field's text; none for null or another kind.
  std::optional<std::string> Text(std::string_view name) const;
  // A field as a spreadsheet's cell shows it: a list's items joined, null as nothing, control
  // characters written out.
  std::string Cell(std::string_view name) const;
  // An old line's card list as written; empty for none.
  std::string_view CardList() const;

 private:
  std::vector<JsonMember> members_;
};

// Which lines are wanted: a serial number's, and those from a moment on.
struct JournalFilter {
  std::optional<std::string> serial;
  std::optional<std::int64_t> since;  // SinceMillis

  bool Passes(const StoredJournalLine& line) const;
};

// The CSV's first bytes: the mark that lets a spreadsheet read UTF-8, and the header row.
std::string JournalCsvHead();
// The line's rows (an old card loop's cards, then the line's own) written to `out`, each as it
// is made; false, with nothing written, for a line found damaged on the way.
bool WriteJournalCsvRows(const StoredJournalLine& line, std::ostream& out);

// What a taker does after a line.
enum class JournalTake { Next, Damaged, Stop };

// Every line of `journal` that `filter` passes, in stored order, given to `take` with its
// stored text until it says Stop; memory stays bounded by the longest line the reader takes.
// Gives the count of damaged lines (unreadable, implausible, too long, or so said by `take`).
std::size_t ForEachJournalLine(
    JournalReader& journal, const JournalFilter& filter,
    const std::function<JournalTake(std::string_view stored, const StoredJournalLine& line)>& take);

}  // namespace korvel

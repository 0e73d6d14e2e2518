// journal: the journal's lines, as stored or as CSV for a spreadsheet (core/journal_csv.h).

#include <algorithm>
#include <string>

#include "cli/commands/commands.h"
#include "cli/session.h"
#include "core/journal_csv.h"
#include "core/json.h"
#include "platform/journal_file.h"

namespace korvel::cli {
namespace {

// The stored line for a terminal, a slice at a time: no copy of a long line is made.
void PrintStored(const Session& s, std::string_view stored) {
  constexpr std::size_t kSlice = std::size_t{64} << 10;
  while (!stored.empty()) {
    std::size_t cut = std::min(kSlice, stored.size());
    // Never inside a character: back to its first byte.
    for (int back = 0; back < 3 && cut < stored.size() &&
                       (static_cast<unsigned char>(stored[cut]) & 0xC0) == 0x80;
         ++back)
      --cut;
    s.out << JsonForTerminal(stored.substr(0, cut));
    stored.remove_prefix(cut);
  }
  s.out << '\n';
}

}  // namespace

int RunJournal(Session& s) {
  JournalReader journal(s.program.journalFolder());
  if (!journal.problem().empty())
    return s.Fail({}, "the journal cannot be read: " + journal.problem());
  const JournalFilter filter{
      .serial = s.options.serial,
      .since = s.options.since ? SinceMillis(*s.options.since) : std::nullopt};
  if (s.options.csv)
    s.out << JournalCsvHead();
  // Line by line, each one read and printed before the next: memory stays bounded by the
  // longest line a reader takes, whatever the journal's size.
  const std::size_t damaged = ForEachJournalLine(
      journal, filter, [&s](std::string_view stored, const StoredJournalLine& line) {
        if (!s.options.csv) {
          PrintStored(s, stored);
        } else if (!WriteJournalCsvRows(line, s.out)) {
          return JournalTake::Damaged;
        }
        // Nobody reads on: the failure is said once the lines end.
        return s.out ? JournalTake::Next : JournalTake::Stop;
      });
  s.out << std::flush;
  if (damaged > 0)
    s.Complain("warning: " + std::to_string(damaged) + " damaged line" + (damaged > 1 ? "s" : "") +
               " of the journal passed over");
  if (!journal.problem().empty())
    return s.Fail({}, "the journal cannot be read: " + journal.problem());
  return kExitOk;
}

}  // namespace korvel::cli

/*
 * Turns stored journal lines into rows for display and into a CSV file. Text typed for a serial
 * number and a start time becomes a filter, which both the view and the export hand to
 * ForEachJournalLine. The view's rows keep the journal's own words; headings, operations and
 * outcomes are put into the asked language only when a heading or cell is fetched, so one set of
 * rows serves any language. Both readers look at the journal's problem before the first line and
 * again after the last.
 */
#include "core/journal_view.h"

#include <deque>
#include <fstream>

#include "core/journal.h"
#include "core/messages.h"
#include "core/rack.h"
#include "core/utf8.h"

namespace korvel {
namespace {

// An error takes the place of the catalogue text, and a null port stays blank instead of showing a
// bare "COM". A card's line shows number and identifier together: cards 3 and card "04AB" give "3
// 04AB".
JournalViewRow RowOf(const StoredJournalLine& line) {
  const std::string error = line.Cell("error");
  const std::string card = line.Cell("card");
  const std::string cards = line.Cell("cards");
  return JournalViewRow{.time = line.Cell("time"),
                        .operation = line.Cell("operation"),
                        .port = line.Cell("port").empty() ? "" : "COM" + line.Cell("port"),
                        .serial = line.Cell("serial"),
                        .outcome = line.Cell("outcome"),
                        .message = error.empty() ? line.Cell("text") : error,
                        .cards = card.empty() ? cards : cards + "  " + card};
}

std::string OperationWord(const std::string& name, const MessageCatalogue& catalogue,
                          std::int32_t language) {
  for (const OperationKind kind : {OperationKind::Scan, OperationKind::SetBaudRate,
                                   OperationKind::ClearCustomer, OperationKind::ReadCards}) {
    if (name == OperationName(kind))
      return OperationTitle(kind, catalogue, language);
  }
  // A name that matches none of the four is shown as stored.
  return name;
}

std::string OutcomeWord(const std::string& outcome, const RackWords& words, std::int32_t language) {
  if (outcome == "ok")
    return words.Text(RackWord::Ok, language);
  if (outcome == "failed")
    return words.Text(RackWord::Failed, language);
  if (outcome == "stopped")
    return words.Text(RackWord::Stopped, language);
  // A card loop's "started" and "card" lines arrive here and keep their stored word.
  return outcome;
}

}  // namespace

ViewFilter ViewFilterOf(const std::string& serial, const std::string& since) {
  ViewFilter view;
  if (!serial.empty())
    view.filter.serial = serial;
  if (!since.empty()) {
    // Text that is no date, such as "2026-13-01", gives no moment and marks the filter invalid,
    // while the serial number still stands.
    view.filter.since = SinceMillis(since);
    view.valid = view.filter.since.has_value();
  }
  return view;
}

JournalFilter ShownFilter(const ViewFilter& view) {
  return view.valid ? view.filter
                    : JournalFilter{.serial = view.filter.serial, .since = std::nullopt};
}

JournalView ReadJournalView(const std::filesystem::path& folder, const JournalFilter& filter,
                            std::size_t keep) {
  JournalView view;
  JournalReader journal(folder);
  if (!journal.problem().empty()) {
    view.problem = journal.problem();
    return view;
  }
  std::deque<JournalViewRow> newest;
  view.damaged =
      ForEachJournalLine(journal, filter, [&](std::string_view, const StoredJournalLine& line) {
        // Lines come in stored order, so putting each at the front leaves the latest first. With
        // keep 2, lines a, b, c end as c, b, and no more than keep + 1 rows are ever held.
        newest.push_front(RowOf(line));
        if (newest.size() > keep)
          newest.pop_back();
        return JournalTake::Next;
      });
  view.rows.assign(newest.begin(), newest.end());
  // Reading may also fail part way; the rows gathered until then are returned along with the
  // problem.
  view.problem = journal.problem();
  return view;
}

std::string JournalViewHeading(JournalViewColumn column, const RackWords& words,
                               const MessageCatalogue& catalogue, std::int32_t language) {
  switch (column) {
    case JournalViewColumn::Time:
      return words.Text(RackWord::Time, language);
    case JournalViewColumn::Operation:
      return words.Text(RackWord::Operation, language);
    case JournalViewColumn::Port:
      return words.Text(RackWord::Port, language);
    case JournalViewColumn::Serial:
      return ToUtf8(catalogue.Message(msg::kSerialLabel, language), language);
    case JournalViewColumn::Outcome:
      return words.Text(RackWord::Outcome, language);
    case JournalViewColumn::Message:
      return words.Text(RackWord::Message, language);
    case JournalViewColumn::Cards:
    case JournalViewColumn::Count:
      break;
  }
  return words.Text(RackWord::Cards, language);
}

std::string JournalViewCell(const JournalViewRow& row, JournalViewColumn column,
                            const RackWords& words, const MessageCatalogue& catalogue,
                            std::int32_t language) {
  switch (column) {
    case JournalViewColumn::Time:
      return row.time;
    case JournalViewColumn::Operation:
      return OperationWord(row.operation, catalogue, language);
    case JournalViewColumn::Port:
      return row.port;
    case JournalViewColumn::Serial:
      return row.serial;
    case JournalViewColumn::Outcome:
      return OutcomeWord(row.outcome, words, language);
    case JournalViewColumn::Message:
      return row.message;
    case JournalViewColumn::Cards:
    case JournalViewColumn::Count:
      break;
  }
  return row.cards;
}

std::string ExportJournalCsv(const std::filesystem::path& folder, const JournalFilter& filter,
                             const std::filesystem::path& file) {
  // Opened before the output file, so a journal that cannot be read does not cost the user an
  // existing file of that name. An empty return means success.
  JournalReader journal(folder);
  if (!journal.problem().empty())
    return journal.problem();
  // Binary, because the rows already end in "\r\n" and Windows text mode would make that "\r\r\n".
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out)
    return file.string() + ": cannot be written";
  out << JournalCsvHead();
  ForEachJournalLine(journal, filter, [&out](std::string_view, const StoredJournalLine& line) {
    if (!WriteJournalCsvRows(line, out))
      return JournalTake::Damaged;
    // A failed write, such as on a full disk, ends the reading at once.
    return out ? JournalTake::Next : JournalTake::Stop;
  });
  // Pushes out buffered bytes so that their failure shows in the test below.
  out.flush();
  if (!out)
    return file.string() + ": cannot be written";
  if (!journal.problem().empty())
    return journal.problem();
  return {};
}

}  // namespace korvel

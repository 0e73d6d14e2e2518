/*
 * Reads the stored journal, keeps the lines that pass the filters, and prints them as stored or as
 * CSV. RunJournal splits the text into lines and parses each as JSON; Wanted decides and PrintLine
 * writes. Times go through SinceMillis for both the option and the stored lines, so the two
 * compare as milliseconds since the epoch even when their offsets differ. Lines that do not parse
 * to an object are counted and reported after the output.
 */
#include "cli/journal_command.h"

#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "cli/session.h"
#include "cli/terminal_text.h"
#include "core/json_read.h"
#include "platform/journal_file.h"

namespace korvel::cli {
namespace {

// A moment as written, taken apart.
struct WrittenTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  std::optional<int> offsetMinutes;  // none: local time
};

// Reads fixed-width digits and the marks between them, front to back.
class TimeText {
 public:
  explicit TimeText(std::string_view text) : text_(text) {}

  // Takes exactly `width` digits or none: the text moves on only after all have been read, so
  // "07:30" with width 2 gives 7 and leaves ":30".
  bool Number(int width, int& value) {
    if (text_.size() < static_cast<std::size_t>(width))
      return false;
    value = 0;
    for (int i = 0; i < width; ++i) {
      const char c = text_[static_cast<std::size_t>(i)];
      if (c < '0' || c > '9')
        return false;
      value = value * 10 + (c - '0');
    }
    text_.remove_prefix(static_cast<std::size_t>(width));
    return true;
  }
  // A mismatch consumes nothing, so callers can probe for one mark after another.
  bool Take(char c) {
    if (text_.empty() || text_.front() != c)
      return false;
    text_.remove_prefix(1);
    return true;
  }
  // A fraction's digits, as milliseconds (more digits than three are cut off).
  bool Fraction(int& millis) {
    int digits = 0;
    millis = 0;
    while (!text_.empty() && text_.front() >= '0' && text_.front() <= '9') {
      // Digits past the third are consumed but not counted in, so what follows the fraction can
      // still be read: "1239Z" gives 123 and leaves "Z".
      if (digits++ < 3)
        millis = millis * 10 + (text_.front() - '0');
      text_.remove_prefix(1);
    }
    // Scales a short fraction up to thousandths: "5" becomes 500.
    for (int i = digits; i < 3; ++i)
      millis *= 10;
    return digits > 0;
  }
  bool AtEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

// Reads what is left as the zone and must use it all up. Nothing left keeps offsetMinutes unset;
// "+0800" and "+08:00" both give 480, "-05:30" gives -330.
bool ReadOffset(TimeText& text, WrittenTime& time) {
  if (text.AtEnd())
    return true;
  if (text.Take('Z')) {
    time.offsetMinutes = 0;
    return text.AtEnd();
  }
  const int sign = text.Take('+') ? 1 : text.Take('-') ? -1 : 0;
  int hours = 0, minutes = 0;
  if (sign == 0 || !text.Number(2, hours))
    return false;
  text.Take(':');
  if (!text.Number(2, minutes) || !text.AtEnd() || hours > 23 || minutes > 59)
    return false;
  time.offsetMinutes = sign * (hours * 60 + minutes);
  return true;
}

// The date is required; the time of day may be missing, as may its seconds and their fraction, and
// left-out parts stay 0. A zone can follow a bare date too.
std::optional<WrittenTime> ReadTime(std::string_view written) {
  TimeText text(written);
  WrittenTime time;
  if (!text.Number(4, time.year) || !text.Take('-') || !text.Number(2, time.month) ||
      !text.Take('-') || !text.Number(2, time.day))
    return std::nullopt;
  if (text.Take('T') || text.Take(' ')) {
    if (!text.Number(2, time.hour) || !text.Take(':') || !text.Number(2, time.minute))
      return std::nullopt;
    if (text.Take(':') &&
        (!text.Number(2, time.second) || (text.Take('.') && !text.Fraction(time.millis))))
      return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{time.year},
                                         std::chrono::month{static_cast<unsigned>(time.month)},
                                         std::chrono::day{static_cast<unsigned>(time.day)}};
  // date.ok() turns down days the month lacks, such as 2023-02-30. Second 60 is let through for a
  // leap second and counts as the first second of the next minute.
  if (!ReadOffset(text, time) || !date.ok() || time.hour > 23 || time.minute > 59 ||
      time.second > 60)
    return std::nullopt;
  return time;
}

// The moment in local time, by the machine's zone rules.
std::optional<std::int64_t> LocalMillis(const WrittenTime& time) {
  std::tm local{};
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  local.tm_isdst = -1;  // whichever the zone had then
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1))
    return std::nullopt;
  return static_cast<std::int64_t>(seconds) * 1000 + time.millis;
}

// The CSV's columns: the journal's fields in their order.
constexpr std::array<const char*, 17> kColumns = {
    "time",        "face",   "operation", "port",     "device",          "setting",
    "new_setting", "serial", "version",   "customer", "customer_before", "outcome",
    "message",     "text",   "error",     "cards",    "card_reads"};

// Lets a spreadsheet read the file as UTF-8, Chinese texts and all.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
// The line end spreadsheets on every system take.
constexpr char kCsvLineEnd[] = "\r\n";

// One field: quoted, quotes doubled; one a spreadsheet would take for a formula starts with an
// apostrophe, so it shows as the text it is and never runs.
std::string CsvField(std::string_view value) {
  // The text =1+1 comes out as "'=1+1", and a"b as "a""b".
  std::string field = "\"";
  if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != value.npos)
    field += '\'';
  for (const char c : value)
    field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

// A field's text: a card list as "id time" pairs; null as nothing.
std::string FieldText(const JsonValue* value) {
  // A field the line lacks still gets an empty cell, which keeps the columns aligned.
  if (value == nullptr)
    return {};
  switch (value->kind) {
    case JsonValue::Kind::Null:
      return {};
    case JsonValue::Kind::Bool:
      return value->flag ? "true" : "false";
    case JsonValue::Kind::List: {
      std::string list;
      for (const JsonValue& item : value->items) {
        list += list.empty() ? "" : "; ";
        list += item.kind == JsonValue::Kind::Object
                    ? FieldText(item.Field("card")) + " " + FieldText(item.Field("time"))
                    : FieldText(&item);
      }
      return list;
    }
    default:
      // What a module sent reaches the terminal, or the spreadsheet, as no control sequence.
      return TerminalText(value->text);
  }
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  // An empty row marks the first field; that holds because CsvField returns at least its two
  // quotes, so no later field loses its comma.
  for (const std::string& field : fields)
    row += (row.empty() ? "" : ",") + CsvField(field);
  return row + kCsvLineEnd;
}

// Whether a line passes --since and --serial.
bool Wanted(const Session& s, const JsonValue& line, std::optional<std::int64_t> since) {
  // A line without a serial fails too, as an empty optional equals no string.
  if (s.options.serial && line.TextField("serial") != *s.options.serial)
    return false;
  if (!since)
    return true;
  // With a start time set, a line whose time is missing or unreadable is dropped; one exactly at
  // the start passes.
  const std::optional<std::string> time = line.TextField("time");
  const std::optional<std::int64_t> at = time ? SinceMillis(*time) : std::nullopt;
  return at && *at >= *since;
}

void PrintLine(const Session& s, std::string_view stored, const JsonValue& line) {
  if (!s.options.csv) {
    // The stored text itself, not a rewrite of the parsed line, so fields this code does not know
    // survive.
    s.out << stored << '\n';
    return;
  }
  std::vector<std::string> fields;
  for (const char* column : kColumns)
    fields.push_back(FieldText(line.Field(column)));
  s.out << CsvRow(fields);
}

}  // namespace

std::optional<std::int64_t> SinceMillis(std::string_view text) {
  const std::optional<WrittenTime> time = ReadTime(text);
  if (!time)
    return std::nullopt;
  if (!time->offsetMinutes)
    return LocalMillis(*time);
  using namespace std::chrono;
  // The written date and clock are added up as if UTC, then the offset is taken off: 12:00+08:00
  // becomes 04:00 UTC.
  const sys_days days{year_month_day{year{time->year}, month{static_cast<unsigned>(time->month)},
                                     day{static_cast<unsigned>(time->day)}}};
  const milliseconds at = days.time_since_epoch() + hours{time->hour} + minutes{time->minute} +
                          seconds{time->second} + milliseconds{time->millis} -
                          minutes{*time->offsetMinutes};
  return at.count();
}

int RunJournal(Session& s) {
  const JournalText journal = ReadJournal(s.program.journalFolder());
  if (!journal.Done())
    return s.Fail({}, "the journal cannot be read: " + journal.problem);
  const std::optional<std::int64_t> since =
      s.options.since ? SinceMillis(*s.options.since) : std::nullopt;
  if (s.options.csv)
    s.out << kUtf8Mark << CsvRow(std::vector<std::string>(kColumns.begin(), kColumns.end()));
  int damaged = 0;
  std::string_view rest = journal.text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view stored = rest.substr(0, end);
    // A last line without a newline has to end the loop here: npos + 1 wraps to 0, and substr(0)
    // would give the same text again for ever.
    rest = end == rest.npos ? std::string_view() : rest.substr(end + 1);
    if (stored.empty())
      continue;
    const std::optional<JsonValue> line = ParseJson(stored);
    // Damage is counted before the filters, so lines outside the asked range count as well.
    if (!line || line->kind != JsonValue::Kind::Object)
      ++damaged;
    else if (Wanted(s, *line, since))
      PrintLine(s, stored, *line);
  }
  // Flushed first, so the rows are out before the warning; damaged lines leave the exit status at
  // success.
  s.out << std::flush;
  if (damaged > 0)
    s.Complain("warning: " + std::to_string(damaged) + " damaged line" + (damaged > 1 ? "s" : "") +
               " of the journal passed over");
  return kExitOk;
}

}  // namespace korvel::cli

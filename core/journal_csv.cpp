#include "core/journal_csv.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "core/json_read.h"
#include "core/terminal_text.h"
#include "platform/journal_file.h"

namespace korvel {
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
      if (digits++ < 3)
        millis = millis * 10 + (text_.front() - '0');
      text_.remove_prefix(1);
    }
    for (int i = digits; i < 3; ++i)
      millis *= 10;
    return digits > 0;
  }
  bool AtEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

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
    "time",    "face",     "operation",       "port",
    "device",  "setting",  "new_setting",     "serial",
    "version", "customer", "customer_before", "outcome",
    "message", "text",     "error",           "cards",
    "card"};
enum Column : std::size_t { kTime = 0, kOutcome = 11, kCards = 15, kCard = 16 };

// Lines of earlier versions kept a card loop's every card in this one field.
constexpr char kCardList[] = "card_reads";

// Lets a spreadsheet read the file as UTF-8, Chinese texts and all.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
// The line end spreadsheets on every system take.
constexpr char kCsvLineEnd[] = "\r\n";

// One field: quoted, quotes doubled; one a spreadsheet would take for a formula starts with an
// apostrophe, so it shows as the text it is and never runs.
std::string CsvField(std::string_view value) {
  std::string field = "\"";
  if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != value.npos)
    field += '\'';
  for (const char c : value)
    field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

// A field's text: a list's items joined; null as nothing.
std::string FieldText(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null:
      return {};
    case JsonValue::Kind::Bool:
      return value.flag ? "true" : "false";
    case JsonValue::Kind::List:
    case JsonValue::Kind::Object: {
      std::string list;
      for (const JsonValue& item : value.items)
        list += (list.empty() ? "" : "; ") + FieldText(item);
      return list;
    }
    default:
      // What a module sent reaches the terminal, or the spreadsheet, as no control sequence.
      return TerminalText(value.text);
  }
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (const std::string& field : fields)
    row += (row.empty() ? "" : ",") + CsvField(field);
  return row + kCsvLineEnd;
}

// An old line's cards, each a row as a card's own line gives it (its time, "card", its number
// and id), with the loop's other fields; false when an item is no card of plausible size.
bool CardRows(std::string_view list, const std::vector<std::string>& loop, std::ostream& out) {
  bool plausible = true;
  ForEachJsonItem(list, [&plausible](std::string_view item) {
    plausible = plausible && item.size() <= kJournalLineBound;
  });
  if (!plausible)
    return false;
  std::int64_t number = 0;
  ForEachJsonItem(list, [&](std::string_view item) {
    const std::optional<JsonValue> card = ParseJson(item);
    std::vector<std::string> row = loop;
    const JsonValue* id = card ? card->Field("card") : nullptr;
    const JsonValue* time = card ? card->Field("time") : nullptr;
    row[kTime] = time ? FieldText(*time) : "";
    row[kOutcome] = "card";
    row[kCards] = std::to_string(++number);
    row[kCard] = id ? FieldText(*id) : "";
    out << CsvRow(row);
  });
  return true;
}

}  // namespace

std::optional<std::int64_t> SinceMillis(std::string_view text) {
  const std::optional<WrittenTime> time = ReadTime(text);
  if (!time)
    return std::nullopt;
  if (!time->offsetMinutes)
    return LocalMillis(*time);
  using namespace std::chrono;
  const sys_days days{year_month_day{year{time->year}, month{static_cast<unsigned>(time->month)},
                                     day{static_cast<unsigned>(time->day)}}};
  const milliseconds at = days.time_since_epoch() + hours{time->hour} + minutes{time->minute} +
                          seconds{time->second} + milliseconds{time->millis} -
                          minutes{*time->offsetMinutes};
  return at.count();
}

bool StoredJournalLine::Plausible() const {
  return std::all_of(members_.begin(), members_.end(), [](const JsonMember& member) {
    return member.name == kCardList || member.value.size() <= kJournalLineBound;
  });
}

std::optional<JsonValue> StoredJournalLine::Field(std::string_view name) const {
  for (const JsonMember& member : members_) {
    if (member.name == name)
      return ParseJson(member.value);
  }
  return std::nullopt;
}

std::optional<std::string> StoredJournalLine::Text(std::string_view name) const {
  const std::optional<JsonValue> value = Field(name);
  return value && value->kind == JsonValue::Kind::Text ? std::optional(value->text) : std::nullopt;
}

std::string StoredJournalLine::Cell(std::string_view name) const {
  const std::optional<JsonValue> value = Field(name);
  return value ? FieldText(*value) : "";
}

std::string_view StoredJournalLine::CardList() const {
  for (const JsonMember& member : members_) {
    if (member.name == kCardList && !member.value.empty() && member.value.front() == '[')
      return member.value;
  }
  return {};
}

bool JournalFilter::Passes(const StoredJournalLine& line) const {
  if (serial && line.Text("serial") != *serial)
    return false;
  if (!since)
    return true;
  const std::optional<std::string> time = line.Text("time");
  const std::optional<std::int64_t> at = time ? SinceMillis(*time) : std::nullopt;
  return at && *at >= *since;
}

std::string JournalCsvHead() {
  return kUtf8Mark + CsvRow(std::vector<std::string>(kColumns.begin(), kColumns.end()));
}

bool WriteJournalCsvRows(const StoredJournalLine& line, std::ostream& out) {
  std::vector<std::string> fields;
  for (const char* column : kColumns)
    fields.push_back(line.Cell(column));
  // Each old card's row is written as it is made: such a line may hold a day's cards.
  if (const std::string_view cards = line.CardList(); !cards.empty()) {
    if (!CardRows(cards, fields, out))
      return false;
  }
  out << CsvRow(fields);
  return true;
}

std::size_t ForEachJournalLine(
    JournalReader& journal, const JournalFilter& filter,
    const std::function<JournalTake(std::string_view stored, const StoredJournalLine& line)>&
        take) {
  std::size_t damaged = 0;
  while (const std::optional<std::string_view> stored = journal.Next()) {
    if (stored->empty())
      continue;
    std::optional<std::vector<JsonMember>> members = ParseJsonMembers(*stored);
    if (!members) {
      ++damaged;
      continue;
    }
    const StoredJournalLine line(std::move(*members));
    if (!line.Plausible()) {
      ++damaged;
      continue;
    }
    if (!filter.Passes(line))
      continue;
    const JournalTake next = take(*stored, line);
    damaged += next == JournalTake::Damaged ? 1 : 0;
    if (next == JournalTake::Stop)
      break;
  }
  return damaged + journal.overlong();
}

}  // namespace korvel

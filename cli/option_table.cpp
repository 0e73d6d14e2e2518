/*
 * Holds the options of korvel-cli as one fixed table, together with the functions its rows point
 * to. A word is matched to its row by OptionNamed; a row with a reader hands it the value, and the
 * reader fills a field of Options and returns "" or the usage error. The readers get the row as
 * well, so one function serves several options: the row says which field is written and between
 * which bounds. Rules look at two or more filled fields, so they must run after the values are
 * read. Each completion list comes from the same table or bounds as its reader.
 */
#include "cli/option_table.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/commands.h"
#include "core/journal_csv.h"
#include "core/languages.h"
#include "core/utf8.h"
#include "link/module_link.h"
#include "platform/port_id.h"
#include "platform/port_map.h"

namespace korvel::cli {
namespace {

// Bounds that keep a number sane, not limits anyone should meet.
constexpr std::int32_t kMostCards = 1'000'000;
// A full day: 24 times 3,600 seconds.
constexpr std::int32_t kMostSeconds = 86'400;

// Only the digits 0-9 make a number: a sign, a space or another script's digit (the
// full-width "３", the Arabic-Indic "٣") is refused, never read as the digit it looks like.
bool IsDecimal(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number in `text` when it is all digits and lies from `low` to `high`, both included; nothing
// otherwise. Leading zeros pass, so "007" is 7.
std::optional<std::int32_t> NumberIn(std::string_view text, std::int32_t low, std::int32_t high) {
  // Must come first: from_chars would itself accept a minus sign, and it would stop quietly at the
  // first character that is no digit.
  if (!IsDecimal(text))
    return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still be too many: "99999999999" does not fit 32 bits, and from_chars reports
  // that in `error` and leaves `value` at 0. The error is therefore tested before the bounds.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// A serial number as typed: UTF-8 text of no more characters than a module's serial has,
// kept as it is and compared with the characters the module's bytes show.
bool IsSerialNumberText(std::string_view text) {
  const std::optional<std::size_t> characters = Utf8Length(text);
  // Text that yields no count is refused just like text that is too long.
  return characters && *characters <= static_cast<std::size_t>(kSerialNumberLength);
}

// One form for refused values, with the accepted ones as the hint: "bad value 'fr' for --lang (en,
// gb or big5)".
std::string BadValue(const OptionRow& row, std::string_view value, const std::string& hint) {
  return "bad value '" + std::string(value) + "' for " + std::string(row.name) + " (" + hint + ")";
}

std::string NeedsValue(const OptionRow& row) {
  return std::string(row.name) + " needs a value";
}

// "en, gb or big5".
std::string LanguageOptions() {
  std::string names;
  for (std::size_t i = 0; i < kLanguages.size(); ++i) {
    // With three languages the separators are "", ", " and " or ". The first entry is tested
    // before the last, so a list of one would get no " or ".
    const char* separator = i == 0 ? "" : i + 1 == kLanguages.size() ? " or " : ", ";
    names += separator + std::string(kLanguages[i].option);
  }
  return names;
}

std::string ReadLanguage(const OptionRow& row, Options& o, std::string_view value) {
  // Cleared first, so that the test after the loop sees this value's match and not one left by an
  // earlier --lang.
  o.language.reset();
  for (const Language& language : kLanguages) {
    if (value == language.option)
      o.language = language.index;
  }
  return o.language ? "" : BadValue(row, value, LanguageOptions());
}

// A number from the row's lowest to its highest.
std::string ReadNumber(const OptionRow& row, Options& o, std::string_view value) {
  // Asked once, so the bound that is checked and the bound the message names are the same.
  const std::int32_t highest = row.highest();
  // Stored before it is tested: a refused value leaves the field empty, even when the option was
  // given before. With --count 0 the error ends in "(1-1000000)".
  o.*row.number = NumberIn(value, row.lowest, highest);
  if (o.*row.number)
    return "";
  return BadValue(row, value, std::to_string(row.lowest) + "-" + std::to_string(highest));
}

// A port of the map: "COM5" or "5".
std::string ReadComPort(const OptionRow& row, Options& o, std::string_view value) {
  const std::int32_t highest = row.highest();
  const auto named = PortId::NumberOfName(value);
  // A value that reads as a port name is judged by its number alone; when that is out of range it
  // is refused and not tried again as plain digits. Only a value that is no port name goes to
  // NumberIn.
  const auto n = named ? (*named >= row.lowest && *named <= highest ? named : std::nullopt)
                       : NumberIn(value, row.lowest, highest);
  if (!n)
    return BadValue(row, value, PortRangeName(row.lowest, highest));
  // Written only once the value is good, so a refused one leaves the field as it was.
  o.*row.number = n;
  return "";
}

std::string ReadSetting(const OptionRow& row, Options& o, std::string_view value) {
  // Keeps the position in the table, not the text. Position 0 is a good setting, so the test below
  // asks whether there is an index, not whether it is nonzero. The text must match an entry
  // exactly; an added space is refused.
  o.lineSetting = LineSettingIndexOf(value);
  if (o.lineSetting)
    return "";
  return "unknown line setting '" + std::string(value) + "' for " + std::string(row.name) +
         " (e.g. 19200,e,8,1)";
}

// Refuses only an empty value. Whether the path leads to a device is not looked at here.
std::string ReadDevice(const OptionRow& row, Options& o, std::string_view value) {
  if (value.empty())
    return NeedsValue(row);
  o.device = std::string(value);
  return "";
}

// The empty value is caught first, because the length check sets only an upper limit.
std::string ReadSerial(const OptionRow& row, Options& o, std::string_view value) {
  if (value.empty())
    return NeedsValue(row);
  if (!IsSerialNumberText(value))
    return BadValue(row, value,
                    "at most the " + std::to_string(kSerialNumberLength) +
                        " characters 'korvel-cli info' shows");
  o.serial = std::string(value);
  return "";
}

std::string ReadSince(const OptionRow& row, Options& o, std::string_view value) {
  // The text itself is kept; the conversion below only tests it, and its result is dropped.
  o.since = std::string(value);
  if (SinceMillis(value))
    return "";
  return BadValue(row, value, "a date, 2026-12-17, or a date and time, 2026-12-17T08:00");
}

// Hangs on the --assign row alone. That is enough, for both faults it finds need --assign to be
// given. The device is a word of its own after the value, so ReadComPort cannot check for it.
std::string AssignRules(const Options& o) {
  if (o.assign && o.unassign)
    return "--assign and --unassign go one at a time";
  if (o.assign && o.assignDevice.empty())
    return "--assign needs a device: ports --assign COMn DEVICE";
  return "";
}

// Hangs on the --all row alone: without --all there is nothing for --port to clash with.
std::string AllRules(const Options& o) {
  return o.all && o.port ? "--all tries every port and --port one of them: give only one" : "";
}

// A row's upper bound is a function pointer, so a fixed bound needs a small function like this
// one. HighestNamedPort already has that form and stands in its row directly.
std::int32_t LastPort() {
  return kLastPort;
}
std::int32_t MostCards() {
  return kMostCards;
}
std::int32_t MostSeconds() {
  return kMostSeconds;
}

// Taken from the table ReadLanguage searches, so each word offered is one it accepts.
std::vector<std::string> LanguageWords() {
  std::vector<std::string> words;
  for (const Language& language : kLanguages)
    words.emplace_back(language.option);
  return words;
}

// Runs up to and including HighestNamedPort(), the upper bound in the --port row. Change the two
// together, or completion offers numbers that ReadNumber refuses.
std::vector<std::string> PortNumbers() {
  std::vector<std::string> words;
  for (std::int32_t n = kFirstPort; n <= HighestNamedPort(); ++n)
    words.push_back(std::to_string(n));
  return words;
}

// The names for --assign and --unassign, which stop at kLastPort like the bounds of their rows,
// and not at HighestNamedPort().
std::vector<std::string> PortNames() {
  std::vector<std::string> words;
  for (std::int32_t n = kFirstPort; n <= kLastPort; ++n)
    words.push_back(PortId::Com(n).ValueName());
  return words;
}

// These texts are shared by several rows. They list commands by hand, so a change to a row's
// `commands` needs a change here too.
constexpr std::string_view kMapPlace = "--assign and --unassign belong to ports";
constexpr std::string_view kModulePlace =
    "--device, --setting and --serial belong to info, set-baud, clear, read-cards and check "
    "(--serial to journal too)";
constexpr std::string_view kJournalPlace = "--since and --csv belong to journal";
constexpr std::string_view kCardsPlace =
    "--count and --seconds belong to read-cards (--count to check too)";

// Rows with this set carry no `misplaced` text, since there is no command they could be wrong for.
constexpr CommandSet kEvery = CommandSet::Every();

// In the order the misplaced ones are found, and --help lists them.
const std::array<OptionRow, 19> kOptionRows = {{
    {.name = "--json",
     .alias = "",
     .commands = kEvery,
     .help = "one JSON object per result or card",
     .flag = &Options::json},
    {.name = "--lang",
     .alias = "",
     .commands = kEvery,
     .valueName = "L",
     .help = "messages in English (en), GB2312 (gb) or Big5 (big5) texts",
     .read = ReadLanguage,
     .completion = ValueCompletion::Words,
     .words = LanguageWords},
    {.name = "--trace",
     .alias = "",
     .commands = kEvery,
     .help = "every frame in hex on standard error",
     .flag = &Options::trace},
    {.name = "--no-journal",
     .alias = "",
     .commands = kEvery,
     .help = "leave no line in the journal",
     .flag = &Options::noJournal},
    {.name = "--help", .alias = "-h", .commands = kEvery, .flag = &Options::help},
    {.name = "--version", .alias = "", .commands = kEvery, .flag = &Options::version},
    {.name = "--no-lock",
     .alias = "",
     .commands = {Command::Scan},
     .flag = &Options::noLock,
     .misplaced = "--no-lock belongs to scan"},
    {.name = "--assign",
     .alias = "",
     .commands = {Command::Ports},
     .read = ReadComPort,
     .number = &Options::assign,
     .lowest = kFirstPort,
     .highest = LastPort,
     .misplaced = kMapPlace,
     .rule = AssignRules,
     .completion = ValueCompletion::Words,
     .words = PortNames,
     .then = ValueCompletion::Files},
    {.name = "--unassign",
     .alias = "",
     .commands = {Command::Ports},
     .read = ReadComPort,
     .number = &Options::unassign,
     .lowest = kFirstPort,
     .highest = LastPort,
     .misplaced = kMapPlace,
     .completion = ValueCompletion::Words,
     .words = PortNames},
    {.name = "--all",
     .alias = "",
     .commands = {Command::Scan},
     .flag = &Options::all,
     .misplaced = "--all belongs to scan",
     .rule = AllRules},
    {.name = "--port",
     .alias = "",
     .commands = {Command::Scan, Command::Info, Command::SetBaud, Command::Clear,
                  Command::ReadCards, Command::Check},
     .valueName = "N",
     .help = "the module on COMN",
     .read = ReadNumber,
     .number = &Options::port,
     .lowest = kFirstPort,
     .highest = HighestNamedPort,
     .misplaced = "--port belongs to scan, info, set-baud, clear, read-cards and check",
     .completion = ValueCompletion::Words,
     .words = PortNumbers},
    {.name = "--device",
     .alias = "",
     .commands = kAimedCommands,
     .valueName = "PATH",
     .help = "the module on a device no COM number maps",
     .read = ReadDevice,
     .misplaced = kModulePlace,
     .completion = ValueCompletion::Files},
    {.name = "--setting",
     .alias = "",
     .commands = kAimedCommands,
     .valueName = "S",
     .help = "at line setting S; without it, that port's twelve are tried",
     .read = ReadSetting,
     .misplaced = kModulePlace,
     .completion = ValueCompletion::Words,
     .words = LineSettingWords},
    {.name = "--serial",
     .alias = "",
     .commands = {Command::Info, Command::SetBaud, Command::Clear, Command::ReadCards,
                  Command::Journal, Command::Check},
     .valueName = "SN",
     .help = "only the module with serial number SN: another one is sent\n"
             "nothing after the presence check",
     .read = ReadSerial,
     .misplaced = kModulePlace},
    {.name = "--since",
     .alias = "",
     .commands = {Command::Journal},
     .read = ReadSince,
     .misplaced = kJournalPlace},
    {.name = "--csv",
     .alias = "",
     .commands = {Command::Journal},
     .flag = &Options::csv,
     .misplaced = kJournalPlace},
    {.name = "--count",
     .alias = "",
     .commands = {Command::ReadCards, Command::Check},
     .read = ReadNumber,
     .number = &Options::count,
     .lowest = 1,
     .highest = MostCards,
     .misplaced = kCardsPlace},
    {.name = "--seconds",
     .alias = "",
     .commands = {Command::ReadCards},
     .read = ReadNumber,
     .number = &Options::seconds,
     .lowest = 1,
     .highest = MostSeconds,
     .misplaced = kCardsPlace},
    {.name = "--yes",
     .alias = "-y",
     .commands = {Command::Clear},
     .flag = &Options::yes,
     .misplaced = "--yes belongs to clear"},
}};

}  // namespace

// A view of the table, not a copy. The table lives as long as the program, so the span and
// pointers to its rows stay good.
std::span<const OptionRow> OptionRows() {
  return kOptionRows;
}

// Finds the row by its full name or its alias, or gives null for an unknown word; shortened names
// do not match.
const OptionRow* OptionNamed(std::string_view name) {
  for (const OptionRow& row : kOptionRows) {
    // The blank alias is skipped on purpose: an empty word would otherwise equal it and be taken
    // for --json, the first row.
    if (name == row.name || (!row.alias.empty() && name == row.alias))
      return &row;
  }
  return nullptr;
}

// The index counts from 0 in table order, so reordering LineSettingTable changes what a given
// index means.
std::optional<std::int32_t> LineSettingIndexOf(std::string_view text) {
  for (std::size_t i = 0; i < LineSettingTable.size(); ++i) {
    if (text == LineSettingTable[i])
      return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

// Copied in table order, so a word's place here is also the index LineSettingIndexOf gives for it.
std::vector<std::string> LineSettingWords() {
  return {LineSettingTable.begin(), LineSettingTable.end()};
}

}  // namespace korvel::cli

#include "cli/arguments.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "core/journal_csv.h"
#include "core/commands.h"
#include "core/languages.h"
#include "core/utf8.h"
#include "link/module_link.h"
#include "platform/port_id.h"
#include "platform/port_map.h"

namespace korvel::cli {
namespace {

struct CommandName {
  const char* name;
  Command command;
};

constexpr std::array<CommandName, 7> kCommands = {{
    {.name = "ports", .command = Command::Ports},
    {.name = "scan", .command = Command::Scan},
    {.name = "info", .command = Command::Info},
    {.name = "set-baud", .command = Command::SetBaud},
    {.name = "clear", .command = Command::Clear},
    {.name = "read-cards", .command = Command::ReadCards},
    {.name = "journal", .command = Command::Journal},
}};

// Bounds that keep a number sane, not limits anyone should meet.
constexpr std::int32_t kMostCards = 1'000'000;
constexpr std::int32_t kMostSeconds = 86'400;

// Only the digits 0-9 make a number: a sign, a space or another script's digit (the
// full-width "３", the Arabic-Indic "٣") is refused, never read as the digit it looks like.
bool IsDecimal(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A serial number as typed: UTF-8 text of no more characters than a module's serial has,
// kept as it is and compared with the characters the module's bytes show.
bool IsSerialNumberText(std::string_view text) {
  const std::optional<std::size_t> characters = Utf8Length(text);
  return characters && *characters <= static_cast<std::size_t>(kSerialNumberLength);
}

std::optional<std::int32_t> NumberIn(std::string_view text, std::int32_t low, std::int32_t high) {
  if (!IsDecimal(text))
    return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// "en, gb or big5".
std::string LanguageOptions() {
  std::string names;
  for (std::size_t i = 0; i < kLanguages.size(); ++i) {
    const char* separator = i == 0 ? "" : i + 1 == kLanguages.size() ? " or " : ", ";
    names += separator + std::string(kLanguages[i].option);
  }
  return names;
}

std::optional<std::int32_t> PortIn(std::optional<std::int32_t> n, std::int32_t highest) {
  return n && *n >= kFirstPort && *n <= highest ? n : std::nullopt;
}

// Walks the words once; the first mistake is kept and the rest still read, so that a
// --help after it is seen.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& words) : words_(words) {}

  ParsedArguments Run() {
    for (next_ = 0; next_ < words_.size();)
      Word(words_[next_++]);
    if (parsed_.options.help || parsed_.options.version) {
      parsed_.error.clear();
      return parsed_;
    }
    if (parsed_.error.empty())
      CheckComplete();
    if (parsed_.error.empty())
      ResolveDevice();
    return parsed_;
  }

 private:
  void Fail(const std::string& error) {
    if (parsed_.error.empty())
      parsed_.error = error;
  }

  void Word(std::string_view word) {
    if (!word.starts_with("-") || word == "-") {
      Positional(word);
      return;
    }
    // "--port=3" reads as "--port 3".
    std::optional<std::string_view> inlineValue;
    if (const auto equals = word.find('='); word.starts_with("--") && equals != word.npos) {
      inlineValue = word.substr(equals + 1);
      word = word.substr(0, equals);
    }
    Option(word, inlineValue);
  }

  std::optional<std::string_view> Value(std::string_view option,
                                        std::optional<std::string_view> inlineValue) {
    if (inlineValue)
      return inlineValue;
    if (next_ < words_.size())
      return std::string_view(words_[next_++]);
    Fail(std::string(option) + " needs a value");
    return std::nullopt;
  }

  void Option(std::string_view option, std::optional<std::string_view> inlineValue) {
    if (JournalOption(option, inlineValue))
      return;
    Options& o = parsed_.options;
    if (option == "--help" || option == "-h") {
      o.help = true;
    } else if (option == "--version") {
      o.version = true;
    } else if (option == "--json") {
      o.json = true;
    } else if (option == "--trace") {
      o.trace = true;
    } else if (option == "--no-lock") {
      o.noLock = true;
    } else if (option == "--all") {
      o.all = true;
    } else if (option == "--yes" || option == "-y") {
      o.yes = true;
    } else if (option == "--lang" || option == "--port" || option == "--count" ||
               option == "--seconds") {
      if (const auto value = Value(option, inlineValue))
        Valued(option, *value);
      return;
    } else if (option == "--assign" || option == "--unassign") {
      if (const auto value = Value(option, inlineValue))
        PortNamed(option, *value);
      return;
    } else if (option == "--device" || option == "--setting" || option == "--serial") {
      if (const auto value = Value(option, inlineValue))
        ModuleNamed(option, *value);
      return;
    } else {
      Fail("unknown option '" + std::string(option) + "'");
    }
    if (inlineValue)
      Fail(std::string(option) + " takes no value");
  }

  void Valued(std::string_view option, std::string_view value) {
    Options& o = parsed_.options;
    std::optional<std::int32_t>& target = option == "--lang"    ? o.language
                                          : option == "--port"  ? o.port
                                          : option == "--count" ? o.count
                                                                : o.seconds;
    if (option == "--lang")
      target = LanguageOf(value);
    else if (option == "--port")
      target = NumberIn(value, kFirstPort, HighestNamedPort());
    else
      target = NumberIn(value, 1, option == "--count" ? kMostCards : kMostSeconds);
    if (!target)
      Fail("bad value '" + std::string(value) + "' for " + std::string(option) + Range(option));
  }

  // --assign COMn and --unassign COMn: "COM5" or "5".
  void PortNamed(std::string_view option, std::string_view value) {
    const auto named = PortId::NumberOfName(value);
    const auto n = named ? PortIn(named, kLastPort) : NumberIn(value, kFirstPort, kLastPort);
    if (!n)
      return Fail("bad value '" + std::string(value) + "' for " + std::string(option) + " (" +
                  PortRangeName(kFirstPort, kLastPort) + ")");
    (option == "--assign" ? parsed_.options.assign : parsed_.options.unassign) = n;
  }

  // --device, --setting and --serial: which module a command is aimed at.
  void ModuleNamed(std::string_view option, std::string_view value) {
    Options& o = parsed_.options;
    if (option == "--setting") {
      o.lineSetting = LineSettingIndexOf(value);
      if (!o.lineSetting)
        Fail("unknown line setting '" + std::string(value) + "' for --setting (e.g. 19200,e,8,1)");
    } else if (value.empty()) {
      Fail(std::string(option) + " needs a value");
    } else if (option == "--device") {
      o.device = std::string(value);
    } else if (!IsSerialNumberText(value)) {
      Fail("bad value '" + std::string(value) + "' for --serial (at most the " +
           std::to_string(kSerialNumberLength) + " characters 'korvel-cli info' shows)");
    } else {
      o.serial = std::string(value);
    }
  }

  // --no-journal, and journal's --csv and --since; false for any other option.
  bool JournalOption(std::string_view option, std::optional<std::string_view> inlineValue) {
    Options& o = parsed_.options;
    if (option == "--since") {
      if (const auto value = Value(option, inlineValue))
        Since(*value);
      return true;
    }
    if (option != "--no-journal" && option != "--csv")
      return false;
    (option == "--csv" ? o.csv : o.noJournal) = true;
    if (inlineValue)
      Fail(std::string(option) + " takes no value");
    return true;
  }

  void Since(std::string_view value) {
    parsed_.options.since = std::string(value);
    if (!SinceMillis(value))
      Fail("bad value '" + std::string(value) +
           "' for --since (a date, 2026-12-17, or a date and time, 2026-12-17T08:00)");
  }

  static std::optional<std::int32_t> LineSettingIndexOf(std::string_view text) {
    for (std::size_t i = 0; i < LineSettingTable.size(); ++i) {
      if (text == LineSettingTable[i])
        return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
  }

  static std::string Range(std::string_view option) {
    if (option == "--lang")
      return " (" + LanguageOptions() + ")";
    if (option == "--port")
      return " (" + std::to_string(kFirstPort) + "-" + std::to_string(HighestNamedPort()) + ")";
    return " (1-" + std::to_string(option == "--count" ? kMostCards : kMostSeconds) + ")";
  }

  static std::optional<std::int32_t> LanguageOf(std::string_view value) {
    for (const Language& language : kLanguages) {
      if (value == language.option)
        return language.index;
    }
    return std::nullopt;
  }

  void Positional(std::string_view word) {
    Options& o = parsed_.options;
    if (o.command == Command::None) {
      for (const CommandName& command : kCommands) {
        if (word == command.name)
          o.command = command.command;
      }
      if (o.command == Command::None)
        Fail("unknown command '" + std::string(word) + "'");
    } else if (o.command == Command::SetBaud && o.settingIndex < 0) {
      SettingArgument(word);
    } else if (o.command == Command::Ports && o.assign && o.assignDevice.empty()) {
      o.assignDevice = std::string(word);
    } else {
      Fail("unexpected argument '" + std::string(word) + "'");
    }
  }

  void SettingArgument(std::string_view word) {
    parsed_.options.settingIndex = LineSettingIndexOf(word).value_or(-1);
    if (parsed_.options.settingIndex < 0)
      Fail("unknown line setting '" + std::string(word) + "' (e.g. 38400,e,8,1)");
  }

  // Each subcommand's own options, and what it cannot do without.
  void CheckComplete() {
    const Options& o = parsed_.options;
    if (o.command == Command::None)
      return Fail("no command given");
    const bool aimed = o.command == Command::Info || o.command == Command::SetBaud ||
                       o.command == Command::Clear || o.command == Command::ReadCards;
    if (o.noLock && o.command != Command::Scan)
      return Fail("--no-lock belongs to scan");
    if ((o.assign || o.unassign) && o.command != Command::Ports)
      return Fail("--assign and --unassign belong to ports");
    if (o.assign && o.unassign)
      return Fail("--assign and --unassign go one at a time");
    if (o.assign && o.assignDevice.empty())
      return Fail("--assign needs a device: ports --assign COMn DEVICE");
    if (o.all && o.command != Command::Scan)
      return Fail("--all belongs to scan");
    if (o.all && o.port)
      return Fail("--all tries every port and --port one of them: give only one");
    if (o.port && o.command != Command::Scan && !aimed)
      return Fail("--port belongs to scan, info, set-baud, clear and read-cards");
    if ((o.device || o.lineSetting || (o.serial && o.command != Command::Journal)) && !aimed)
      return Fail(
          "--device, --setting and --serial belong to info, set-baud, clear and read-cards "
          "(--serial to journal too)");
    if ((o.since || o.csv) && o.command != Command::Journal)
      return Fail("--since and --csv belong to journal");
    if ((o.count || o.seconds) && o.command != Command::ReadCards)
      return Fail("--count and --seconds belong to read-cards");
    if (o.yes && o.command != Command::Clear)
      return Fail("--yes belongs to clear");
    if (o.command == Command::SetBaud && o.settingIndex < 0)
      return Fail("set-baud needs a line setting (e.g. 38400,e,8,1)");
    if (o.command == Command::Clear && !o.yes)
      return Fail("clear wipes the module's customer text for good; add --yes to do it");
  }

  // A device this system names as one of its COM ports is that port (on Windows,
  // --device COM3 is --port 3), and a name that is no port here is refused before anything
  // is opened.
  void ResolveDevice() {
    Options& o = parsed_.options;
    if (!o.device)
      return;
    const NamedDevice named = NamedDeviceOf(*o.device);
    if (named.kind == NamedDevice::Kind::NotAPort)
      return Fail("bad value '" + *o.device + "' for --device (a port " +
                  PortRangeName(kFirstPort, HighestNamedPort()) +
                  " as COMn or \\\\.\\COMn, or a device server's rfc2217:// or tcp:// address)");
    if (named.kind != NamedDevice::Kind::SystemPort)
      return;
    if (o.port && *o.port != named.port)
      return Fail("--port " + std::to_string(*o.port) + " and --device " + *o.device +
                  " name two ports: give one");
    o.port = named.port;
    o.device.reset();
  }

  const std::vector<std::string>& words_;
  std::size_t next_ = 0;
  ParsedArguments parsed_;
};

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
  return Parser(arguments).Run();
}

const char* CommandText(Command command) {
  for (const CommandName& name : kCommands) {
    if (name.command == command)
      return name.name;
  }
  return "";
}

std::string UsageText() {
  std::string settings;
  for (const char* setting : LineSettingTable)
    settings += std::string(settings.empty() ? "" : " ") + setting;
  return "Usage: korvel-cli [--json] [--lang en|gb|big5] [--trace] [--no-journal] COMMAND "
         "[OPTIONS]\n"
         "\n"
         "Commands:\n"
         "  ports                     COM1-COM16: device, present, terminal, free or busy,\n"
         "                            the adapter and who holds it; unmapped serial devices\n"
         "  ports --assign COMn DEVICE | --unassign COMn\n"
         "                            name DEVICE as COMn in the port map (or none)\n"
         "  scan [--no-lock] [--port N]\n"
         "                            find the module (remembered port first) and remember it\n"
         "  scan --all [--no-lock]    every port at once: each module found, none remembered\n"
         "  info [MODULE]             the module on the remembered port and setting\n"
         "  set-baud [MODULE] SETTING switch the module to SETTING (not remembered)\n"
         "  clear [MODULE] --yes      wipe the module's customer text\n"
         "  read-cards [MODULE] [--count N] [--seconds S]\n"
         "                            print every card read until N cards, S seconds or Ctrl-C\n"
         "  journal [--since DATE] [--serial SN] [--csv]\n"
         "                            every finished operation of every face, oldest first\n"
         "\n"
         "MODULE, instead of the remembered port and setting (which are then left as they are):\n"
         "  --port N         the module on COMN\n"
         "  --device PATH    the module on a device no COM number maps\n"
         "  --setting S      at line setting S; without it, that port's twelve are tried\n"
         "  --serial SN      only the module with serial number SN: another one is sent\n"
         "                   nothing after the presence check\n"
         "\n"
         "Options:\n"
         "  --json           one JSON object per result or card\n"
         "  --lang L         messages in English (en), GB2312 (gb) or Big5 (big5) texts\n"
         "  --trace          every frame in hex on standard error\n"
         "  --no-journal     leave no line in the journal\n"
         "  --help, --version\n"
         "\n"
         "Line settings: " +
         settings +
         "\n"
         "Exit status: 0 done, 1 module not found or operation failed, 2 usage error.\n";
}

}  // namespace korvel::cli

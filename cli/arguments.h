// The command line of korvel-cli: one subcommand, its options and the common ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::cli {

enum class Command { None, Ports, Scan, Info, SetBaud, Clear, ReadCards, Journal, Check };

struct Options {
  Command command = Command::None;
  bool help = false;
  bool version = false;
  bool json = false;
  bool trace = false;
  std::optional<std::int32_t> language = std::nullopt;  // LanguageIndex; none: the settings file's
  bool noLock = false;                                  // scan: the lock box cleared
  bool all = false;  // scan: every port at once, each module found reported, none remembered
  // ports: name a device as COMn in the port map (--assign COMn DEVICE), or none (--unassign).
  std::optional<std::int32_t> assign = std::nullopt;
  std::string assignDevice = {};
  std::optional<std::int32_t> unassign = std::nullopt;
  // scan: sweep this port only; the other module commands: the module's port.
  std::optional<std::int32_t> port = std::nullopt;
  // The module's device, for one no COM number maps (it stands for --port's number).
  std::optional<std::string> device = std::nullopt;
  // The module's line setting now (index in LineSettingTable); none: the remembered one,
  // or with --port or --device the one a sweep of that port finds.
  std::optional<std::int32_t> lineSetting = std::nullopt;
  // The module's serial number: a module with another one is sent nothing after "S01".
  std::optional<std::string> serial = std::nullopt;
  std::int32_t settingIndex = -1;  // set-baud: index in LineSettingTable
  bool yes = false;                // clear: the user confirmed
  // read-cards: stop after this many cards; check: this many presence checks
  std::optional<std::int32_t> count = std::nullopt;
  std::optional<std::int32_t> seconds = std::nullopt;  // read-cards: stop after this long
  bool noJournal = false;  // the operations leave no line in the journal
  // journal: the lines from this date (or date and time) on, and as CSV.
  std::optional<std::string> since = std::nullopt;
  bool csv = false;
  bool operator==(const Options&) const = default;
};

// Options, or the usage error that stops the run (status 2).
struct ParsedArguments {
  Options options;
  std::string error;  // empty when the arguments are good
};

// Arguments after the program name. --help and --version win over every other mistake.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments);

// The command's name as typed: "scan", "read-cards"; "" for None.
const char* CommandText(Command command);

// The text of --help.
std::string UsageText();

}  // namespace korvel::cli

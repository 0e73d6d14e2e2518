// The command line of korvel-cli: one subcommand, its options and the common ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::cli {

enum class Command { None, Ports, Scan, Info, SetBaud, Clear, ReadCards };

struct Options {
  Command command = Command::None;
  bool help = false;
  bool version = false;
  bool json = false;
  bool trace = false;
  std::optional<std::int32_t> language = std::nullopt;  // LanguageIndex; none: the settings file's
  bool noLock = false;                                  // scan: the lock box cleared
  std::optional<std::int32_t> port = std::nullopt;      // scan: sweep this port only
  std::int32_t settingIndex = -1;                       // set-baud: index in LineSettingTable
  bool yes = false;                                     // clear: the user confirmed
  std::optional<std::int32_t> count = std::nullopt;     // read-cards: stop after this many cards
  std::optional<std::int32_t> seconds = std::nullopt;   // read-cards: stop after this long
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

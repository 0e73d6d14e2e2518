// korvel-cli's commands and options, each written once: the parser, the range checks, the
// usage text and the bash completion all read these rows. A new option is one row here; a
// new command is one row here and one file in cli/commands/.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"

namespace korvel::cli {

struct Session;

// The commands an option belongs to, one bit per Command.
class CommandSet {
 public:
  constexpr CommandSet(std::initializer_list<Command> commands) {
    for (const Command command : commands)
      bits_ |= Bit(command);
  }
  static constexpr CommandSet Every() {
    CommandSet every{};
    every.bits_ = ~0u;
    return every;
  }
  constexpr bool Has(Command command) const { return (bits_ & Bit(command)) != 0; }
  constexpr bool Covers(CommandSet other) const { return (bits_ & other.bits_) == other.bits_; }
  constexpr bool IsEvery() const { return bits_ == ~0u; }

 private:
  static constexpr unsigned Bit(Command command) { return 1u << static_cast<unsigned>(command); }
  unsigned bits_ = 0;
};

// The commands that work on one module, which the MODULE options aim.
inline constexpr CommandSet kAimedCommands = {Command::Info, Command::SetBaud, Command::Clear,
                                              Command::ReadCards, Command::Check};

// What bash offers for an option's value.
enum class ValueCompletion { Nothing, Files, Words };

struct OptionRow;

// Reads `value` into the options; "" when it is good, otherwise the usage error.
using ValueReader = std::string (*)(const OptionRow& row, Options& options, std::string_view value);
// A rule between options, checked once the option is given where it belongs; "" when kept.
using OptionRule = std::string (*)(const Options& options);

struct OptionRow {
  std::string_view name;   // "--port"
  std::string_view alias;  // "-h", or ""
  CommandSet commands;
  // What --help says, "" for an option that only a command's synopsis shows.
  std::string_view valueName = "";  // "N"; "" for a flag
  std::string_view help = "";       // a second line after '\n'
  bool Options::*flag = nullptr;    // a flag sets this
  ValueReader read = nullptr;       // an option with a value reads it with this
  std::optional<std::int32_t> Options::*number = nullptr;  // where a number goes
  // A number's bounds; `highest` a function, for the system decides it.
  std::int32_t lowest = 0;
  std::int32_t (*highest)() = nullptr;
  // Said when the option is given to a command it does not belong to.
  std::string_view misplaced = "";
  OptionRule rule = nullptr;
  ValueCompletion completion = ValueCompletion::Nothing;
  std::vector<std::string> (*words)() = nullptr;  // the Words bash offers for the value
  // What bash offers for the word after the value (--assign COMn DEVICE: a file).
  ValueCompletion then = ValueCompletion::Nothing;

  bool TakesValue() const { return read != nullptr; }
};

// One entry of the commands' part of --help: the synopsis and what it does.
struct CommandUsage {
  std::string_view synopsis;     // "scan --all [--no-lock]"
  std::string_view description;  // more lines after '\n'
};

// A word after the command that is no option: "" when taken, the usage error when it is
// refused, nothing when the command takes no such word now.
using OperandReader = std::optional<std::string> (*)(Options& options, std::string_view word);

struct CommandRow {
  std::string_view name;  // as typed: "read-cards"
  Command command;
  int (*run)(Session& session);
  std::vector<CommandUsage> usage;
  OperandReader operand = nullptr;                       // its own words: set-baud's SETTING
  std::vector<std::string> (*operandWords)() = nullptr;  // what bash offers for them
  OptionRule complete = nullptr;                         // what it cannot do without
};

std::span<const OptionRow> OptionRows();
std::span<const CommandRow> CommandRows();

const OptionRow* OptionNamed(std::string_view name);
const CommandRow* CommandNamed(std::string_view name);
const CommandRow* CommandRowOf(Command command);

// The line setting as typed ("38400,e,8,1"): its index in LineSettingTable.
std::optional<std::int32_t> LineSettingIndexOf(std::string_view text);
// Every line setting as typed.
std::vector<std::string> LineSettingWords();

// The bash completion of korvel-cli, as cli/korvel-cli.bash holds it.
std::string CompletionScript();

}  // namespace korvel::cli

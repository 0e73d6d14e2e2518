// The commands of korvel-cli: one row each, its code in cli/commands/.
#include "cli/commands/commands.h"
#include "cli/option_table.h"

namespace korvel::cli {
namespace {

// ports --assign COMn DEVICE: the device.
std::optional<std::string> PortsOperand(Options& o, std::string_view word) {
  // A word is taken only when --assign is already set and no device is stored yet, so both "ports
  // X" and a second device word get nullopt, and the first device is never overwritten.
  if (!o.assign || !o.assignDevice.empty())
    return std::nullopt;
  o.assignDevice = std::string(word);
  return "";
}

// set-baud SETTING.
std::optional<std::string> SetBaudOperand(Options& o, std::string_view word) {
  // Index 0 is a valid setting, so negative alone means "none chosen"; a second setting word is
  // turned away with nullopt.
  if (o.settingIndex >= 0)
    return std::nullopt;
  // An unknown word becomes -1, the same value as no setting, so the test below catches it and the
  // error text goes back instead of "".
  o.settingIndex = LineSettingIndexOf(word).value_or(-1);
  if (o.settingIndex < 0)
    return "unknown line setting '" + std::string(word) + "' (e.g. 38400,e,8,1)";
  return "";
}

// SetBaudOperand runs only for a word that was given; a missing one shows here as an index still
// below 0. "" means nothing is lacking.
std::string SetBaudComplete(const Options& o) {
  return o.settingIndex < 0 ? "set-baud needs a line setting (e.g. 38400,e,8,1)" : "";
}

// RunClear does not look at `yes` itself, so this check is what keeps a bare "clear" from wiping
// the text.
std::string ClearComplete(const Options& o) {
  return o.yes ? "" : "clear wipes the module's customer text for good; add --yes to do it";
}

// The size is fixed: a ninth row needs the 8 raised, and a removed row needs it lowered, or a
// blank row stays at the end for the lookups to walk. scan --all has no row of its own; RunScan
// passes it on.
const std::array<CommandRow, 8> kCommandRows = {{
    {.name = "ports",
     .command = Command::Ports,
     .run = RunPorts,
     .usage = {{"ports",
                "COM1-COM16: device, present, terminal, free or busy,\n"
                "the adapter and who holds it; unmapped serial devices"},
               {"ports --assign COMn DEVICE | --unassign COMn",
                "name DEVICE as COMn in the port map (or none)"}},
     .operand = PortsOperand},
    {.name = "scan",
     .command = Command::Scan,
     .run = RunScan,
     .usage = {{"scan [--no-lock] [--port N]",
                "find the module (remembered port first) and remember it"},
               {"scan --all [--no-lock]",
                "every port at once: each module found, none remembered"}}},
    {.name = "info",
     .command = Command::Info,
     .run = RunInfo,
     .usage = {{"info [MODULE]", "the module on the remembered port and setting"}}},
    {.name = "set-baud",
     .command = Command::SetBaud,
     .run = RunSetBaud,
     .usage = {{"set-baud [MODULE] SETTING", "switch the module to SETTING (not remembered)"}},
     .operand = SetBaudOperand,
     .operandWords = LineSettingWords,
     .complete = SetBaudComplete},
    {.name = "clear",
     .command = Command::Clear,
     .run = RunClear,
     .usage = {{"clear [MODULE] --yes", "wipe the module's customer text"}},
     .complete = ClearComplete},
    {.name = "read-cards",
     .command = Command::ReadCards,
     .run = RunReadCards,
     .usage = {{"read-cards [MODULE] [--count N] [--seconds S]",
                "print every card read until N cards, S seconds or Ctrl-C"}}},
    {.name = "check",
     .command = Command::Check,
     .run = RunCheck,
     .usage = {{"check [MODULE] [--count N]",
                "one port in doubt: its open, then N presence checks (20): reply\n"
                "times, answers lost, replies damaged, the line's error counts"}}},
    {.name = "journal",
     .command = Command::Journal,
     .run = RunJournal,
     .usage = {{"journal [--since DATE] [--serial SN] [--csv]",
                "every finished operation of every face, oldest first"}}},
}};

}  // namespace

// The span views the static table, so it stays valid while the program runs.
std::span<const CommandRow> CommandRows() {
  return kCommandRows;
}

// Whole names only, case included: "read" does not find "read-cards". Null for an unknown name.
const CommandRow* CommandNamed(std::string_view name) {
  for (const CommandRow& row : kCommandRows) {
    if (name == row.name)
      return &row;
  }
  return nullptr;
}

// Searches by value, so the rows need not follow the enum's order; null when no row carries the
// command.
const CommandRow* CommandRowOf(Command command) {
  for (const CommandRow& row : kCommandRows) {
    if (row.command == command)
      return &row;
  }
  return nullptr;
}

}  // namespace korvel::cli

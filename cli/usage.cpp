// What --help says and what bash completes, both read from the option table.
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/option_table.h"

namespace korvel::cli {
namespace {

// Where the help of an option starts, and that of a command.
constexpr std::size_t kOptionColumn = 19;
constexpr std::size_t kCommandColumn = 28;

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : std::string(separator)) + word;
  return text;
}

// "  NAME" then the help from `column` on, each further line of it indented as far; a name too
// long for its column stands on a line of its own.
std::string Entry(std::string_view name, std::string_view help, std::size_t column) {
  std::string text = "  " + std::string(name);
  text += text.size() < column ? std::string(column - text.size(), ' ')
                               : "\n" + std::string(column, ' ');
  for (const char c : help)
    text += c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, c);
  return text + "\n";
}

std::string OptionEntry(const OptionRow& row) {
  const std::string name =
      std::string(row.name) + (row.valueName.empty() ? "" : " " + std::string(row.valueName));
  return Entry(name, row.help, kOptionColumn);
}

// A MODULE option aims every command that works on one module.
bool AimsTheModule(const OptionRow& row) {
  return !row.commands.IsEvery() && row.commands.Covers(kAimedCommands);
}

// "[--json] [--lang en|gb|big5] [--trace] [--no-journal] ".
std::string CommonSynopsis() {
  std::string text;
  for (const OptionRow& row : OptionRows()) {
    if (!row.commands.IsEvery() || row.help.empty())
      continue;
    text += "[" + std::string(row.name);
    if (row.words)
      text += " " + Joined(row.words(), "|");
    text += "] ";
  }
  return text;
}

}  // namespace

std::string UsageText() {
  std::string commands;
  for (const CommandRow& command : CommandRows()) {
    for (const CommandUsage& usage : command.usage)
      commands += Entry(usage.synopsis, usage.description, kCommandColumn);
  }
  std::string module;
  std::string common;
  std::vector<std::string> bare;  // common options without a line of their own
  for (const OptionRow& row : OptionRows()) {
    if (AimsTheModule(row))
      module += OptionEntry(row);
    else if (row.commands.IsEvery() && !row.help.empty())
      common += OptionEntry(row);
    else if (row.commands.IsEvery())
      bare.emplace_back(row.name);
  }
  return "Usage: korvel-cli " + CommonSynopsis() + "COMMAND [OPTIONS]\n\nCommands:\n" + commands +
         "\nMODULE, instead of the remembered port and setting (which are then left as they "
         "are):\n" +
         module + "\nOptions:\n" + common + "  " + Joined(bare, ", ") +
         "\n\nLine settings: " + Joined(LineSettingWords(), " ") +
         "\nExit status: 0 done, 1 module not found or operation failed, 2 usage error.\n";
}

}  // namespace korvel::cli

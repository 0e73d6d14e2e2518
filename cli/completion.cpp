// The bash completion of korvel-cli, written from the option table (cli/korvel-cli.bash holds
// its output; the cli's tests say when the two differ).
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"

namespace korvel::cli {
namespace {

std::string Words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

// The case arm for `name`: the reply for a word that is `completion`, indented by `indent`.
std::string Arm(std::string_view name, ValueCompletion completion,
                const std::vector<std::string>& words, const std::string& indent) {
  std::string reply;
  if (completion == ValueCompletion::Files)
    reply = "mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")";
  else if (completion == ValueCompletion::Words)
    reply = "mapfile -t COMPREPLY < <(compgen -W \"" + Words(words) + "\" -- \"$cur\")";
  std::string arm = indent + std::string(name) + ")\n";
  if (!reply.empty())
    arm += indent + "  " + reply + "\n";
  return arm + indent + "  return ;;\n";
}

// The value after an option that takes one.
std::string ValueArms() {
  std::string arms;
  for (const OptionRow& row : OptionRows()) {
    if (row.TakesValue())
      arms += Arm(row.name, row.completion, row.words ? row.words() : std::vector<std::string>{},
                  "    ");
  }
  return arms;
}

// The word after an option's value (--assign COMn DEVICE).
std::string ThenArms() {
  std::string arms;
  for (const OptionRow& row : OptionRows()) {
    if (row.then != ValueCompletion::Nothing)
      arms += Arm(row.name, row.then, {}, "      ");
  }
  return arms;
}

// Each command's own words and options, then the common ones.
std::string CommandArms() {
  std::string arms;
  for (const CommandRow& command : CommandRows()) {
    std::vector<std::string> words;
    if (command.operandWords)
      words = command.operandWords();
    for (const OptionRow& row : OptionRows()) {
      if (!row.commands.IsEvery() && row.commands.Has(command.command))
        words.emplace_back(row.name);
    }
    words.emplace_back("$common");
    arms += "    " + std::string(command.name) + ") words=\"" + Words(words) + "\" ;;\n";
  }
  return arms;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& command : CommandRows())
    names.emplace_back(command.name);
  return names;
}

std::vector<std::string> CommonOptions() {
  std::vector<std::string> names;
  for (const OptionRow& row : OptionRows()) {
    if (row.commands.IsEvery())
      names.emplace_back(row.name);
  }
  return names;
}

}  // namespace

std::string CompletionScript() {
  return "# bash completion for korvel-cli, written from its option table: do not edit\n"
         "_korvel_cli() {\n"
         "  local cur prev command word words\n"
         "  cur=${COMP_WORDS[COMP_CWORD]}\n"
         "  prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  local commands=\"" +
         Words(CommandNames()) +
         "\"\n"
         "  local common=\"" +
         Words(CommonOptions()) +
         "\"\n"
         "\n"
         "  case $prev in\n" +
         ValueArms() +
         "  esac\n"
         "  if ((COMP_CWORD > 1)); then\n"
         "    case ${COMP_WORDS[COMP_CWORD - 2]} in\n" +
         ThenArms() +
         "    esac\n"
         "  fi\n"
         "\n"
         "  command=\n"
         "  for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
         "    case \" $commands \" in *\" $word \"*) command=$word ;; esac\n"
         "  done\n"
         "\n"
         "  case $command in\n"
         "    \"\") words=\"$commands $common\" ;;\n" +
         CommandArms() +
         "    *) words=$common ;;\n"
         "  esac\n"
         "  mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
         "}\n"
         "complete -F _korvel_cli korvel-cli\n";
}

}  // namespace korvel::cli

// korvel-cli's option table against what tells of it: --help, the bash completion and the
// man page.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/option_table.h"

namespace korvel::cli {
namespace {

// Checks the option table against the texts that repeat it, by three means. The generated
// completion script is compared byte for byte with the one kept on disk, the help text and the man
// page are searched for each table row, and bash runs the generated script so its offers can be
// compared. For the man page, a name passes through Troff to get its written form, then through
// Pattern where it goes into a regular expression, while ManSection narrows the search to one
// section. A file that can't be read comes back as an empty string, as an absent section does.
std::string FileText(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// As troff writes it: every '-' as "\-".
std::string Troff(std::string_view text) {
  // "--json" becomes "\-\-json".
  std::string troff;
  for (const char c : text)
    troff += c == '-' ? "\\-" : std::string(1, c);
  return troff;
}

// `troff` as a regular expression matching it.
std::string Pattern(const std::string& troff) {
  // The expression matches one backslash and the replacement is two, so "\-\-all" becomes
  // "\\-\\-all". Nothing but backslashes is escaped: a name holding '.' or '+' would act as an
  // operator.
  return std::regex_replace(troff, std::regex("\\\\"), "\\\\");
}

// The part of the man page under `.SH NAME`, up to the next section.
std::string ManSection(const std::string& page, const std::string& name) {
  // The newlines on both sides tie the match to a whole heading line, so a longer section name
  // that begins the same way isn't taken.
  const std::size_t start = page.find("\n.SH " + name + "\n");
  if (start == std::string::npos)
    return {};
  // Starting one past the match skips this section's own heading; from `start` itself the search
  // would find it again and the section would be empty.
  const std::size_t end = page.find("\n.SH ", start + 1);
  // The heading line is part of the result, and the last section runs to the end of the page.
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(CliUsage, TheCompletionFileIsTheOneTheTableWrites) {
  const std::string written = CompletionScript();
  if (FileText(KORVEL_CLI_COMPLETION) == written)
    return;
  // Lands in the working directory, so a failed run leaves behind the very file that has to be
  // copied.
  std::ofstream("korvel-cli.bash", std::ios::binary) << written;
  ADD_FAILURE() << KORVEL_CLI_COMPLETION
                << " is not what the option table writes; the table's is in korvel-cli.bash in "
                   "the test's folder: copy it over";
}

TEST(CliUsage, HelpNamesEveryCommandAndOption) {
  const std::string usage = UsageText();
  // The newline and two spaces ask for the name at the start of an indented line; a mention inside
  // running text doesn't count.
  for (const CommandRow& command : CommandRows())
    EXPECT_NE(usage.find("\n  " + std::string(command.name)), std::string::npos) << command.name;
  for (const OptionRow& option : OptionRows()) {
    // The name must stand between delimiters, so "--all" isn't found inside a longer option that
    // begins with it.
    const std::regex word("[ \\[]" + std::string(option.name) + "[ \\],\n]");
    EXPECT_TRUE(std::regex_search(usage, word)) << option.name;
  }
}

TEST(CliUsage, TheManPageListsEachOptionWhereHelpDoes) {
  const std::string page = FileText(KORVEL_CLI_MAN);
  ASSERT_FALSE(page.empty());
  const std::string commands = ManSection(page, "COMMANDS");
  const std::string module = ManSection(page, "MODULE");
  const std::string options = ManSection(page, "OPTIONS");
  for (const CommandRow& command : CommandRows()) {
    // An entry is a .TP line followed by .B, .BI or .BR with the name first, quoted or not. The
    // closing class stops a command from matching a longer name.
    const std::regex entry("\n\\.TP\n\\.B[IR]* \"?" + Pattern(Troff(command.name)) + "[ \"\n]");
    EXPECT_TRUE(std::regex_search(commands, entry)) << command.name;
  }
  for (const OptionRow& option : OptionRows()) {
    const std::string name = Troff(option.name);
    const bool listed = option.commands.IsEvery() || option.commands.Covers(kAimedCommands);
    // An option of every command belongs in OPTIONS, one that covers kAimedCommands in MODULE, and
    // the others in COMMANDS.
    const std::string& section = option.commands.IsEvery() ? options : listed ? module : commands;
    if (listed) {
      const std::regex entry("\n\\.TP\n\\.BI? " + Pattern(name) + "[ \n]");
      EXPECT_TRUE(std::regex_search(section, entry)) << option.name;
    } else {
      // Options of single commands need no entry of their own, just a mention. This is a plain
      // search, so the troff form is used without Pattern.
      EXPECT_NE(section.find(name), std::string::npos) << option.name;
    }
  }
}

// No option the man page names is missing from the table, so none is left behind there.
TEST(CliUsage, TheManPageNamesNoOtherOption) {
  const std::string page = FileText(KORVEL_CLI_MAN);
  std::set<std::string> known;
  for (const OptionRow& option : OptionRows())
    known.insert(std::string(option.name));
  // Matches "\-\-" and captures the rest, with further words joined by "\-". Only lowercase
  // letters count as part of a name.
  const std::regex mention("\\\\-\\\\-([a-z]+(\\\\-[a-z]+)*)");
  // The iterator refers to both `page` and `mention`, so they have to be named objects that
  // outlive the loop.
  for (auto it = std::sregex_iterator(page.begin(), page.end(), mention);
       it != std::sregex_iterator(); ++it) {
    // A captured "read\-cards" turns back into "--read-cards", the form the table uses.
    const std::string name = "--" + std::regex_replace((*it)[1].str(), std::regex("\\\\-"), "-");
    EXPECT_TRUE(known.contains(name)) << name;
  }
}

struct CompletionCase {
  const char* name;
  std::vector<std::string> words;  // after "korvel-cli", the last one being completed
  // Order counts, as the whole list is compared.
  std::vector<std::string> offered;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const CompletionCase& c, std::ostream* os) {
  *os << c.name;
}

// What bash offers, the generated script run by bash itself (`name` keeps each case's script
// apart from those of cases run at the same time).
std::vector<std::string> Offered(const std::string& name, const std::vector<std::string>& words) {
  // Each word is put in single quotes, which keeps an empty word as an element but means a word
  // can't hold a single quote itself.
  std::string line = "COMP_WORDS=(korvel-cli";
  for (const std::string& word : words)
    line += " '" + word + "'";
  // Index 0 is korvel-cli, so the last word's index equals the number of words: for {"scan",
  // "--a"} COMP_CWORD is 2.
  line += "); COMP_CWORD=" + std::to_string(words.size()) +
          "; _korvel_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const std::string script = testing::TempDir() + "korvel_cli_completion_" + name + ".sh";
  // The temporary stream is closed at the end of this statement, so the script is complete before
  // bash reads it.
  std::ofstream(script, std::ios::binary) << CompletionScript() << line << "\n";
  std::vector<std::string> offered;
  // The path is not quoted for the shell, so it must not contain spaces.
  FILE* bash = popen(("bash " + script).c_str(), "r");
  if (!bash)
    return offered;
  char text[256];
  while (std::fgets(text, sizeof text, bash)) {
    std::string word = text;
    if (!word.empty() && word.back() == '\n')
      word.pop_back();
    // With an empty COMPREPLY, printf still prints one bare newline; dropping empty lines turns
    // that into an empty list.
    if (!word.empty())
      offered.push_back(word);
  }
  pclose(bash);
  return offered;
}

class CompletionTest : public testing::TestWithParam<CompletionCase> {};

TEST_P(CompletionTest, OffersWhatTheCommandTakes) {
  EXPECT_EQ(Offered(GetParam().name, GetParam().words), GetParam().offered);
}

// The port cases show prefix matching in number order: "1" offers 1 and then 10 to 16, but not 2
// to 9.
INSTANTIATE_TEST_SUITE_P(
    Words, CompletionTest,
    testing::Values(
        CompletionCase{.name = "Commands", .words = {"re"}, .offered = {"read-cards"}},
        CompletionCase{
            .name = "Language", .words = {"--lang", ""}, .offered = {"en", "gb", "big5"}},
        CompletionCase{.name = "ScanOptions", .words = {"scan", "--a"}, .offered = {"--all"}},
        CompletionCase{.name = "PortNumber",
                       .words = {"info", "--port", "1"},
                       .offered = {"1", "10", "11", "12", "13", "14", "15", "16"}},
        CompletionCase{
            .name = "AssignPort",
            .words = {"ports", "--assign", "COM1"},
            .offered = {"COM1", "COM10", "COM11", "COM12", "COM13", "COM14", "COM15", "COM16"}},
        CompletionCase{.name = "AssignedDeviceIsAFile",
                       .words = {"ports", "--assign", "COM5", "/dev/nul"},
                       .offered = {"/dev/null"}},
        CompletionCase{.name = "SetBaudSetting",
                       .words = {"set-baud", "384"},
                       .offered = {"38400,n,8,1", "38400,e,8,1"}},
        CompletionCase{.name = "ModuleOptions",
                       .words = {"clear", "--se"},
                       .offered = {"--setting", "--serial"}},
        CompletionCase{.name = "CommonOptionsAfterACommand",
                       .words = {"journal", "--j"},
                       .offered = {"--json"}},
        CompletionCase{
            .name = "NothingForACount", .words = {"read-cards", "--count", ""}, .offered = {}}),
    [](const testing::TestParamInfo<CompletionCase>& info) {
      // Also part of the script's file name, so names must be unique and made of letters, digits
      // or underscores.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace korvel::cli

#include "cli/arguments.h"

#include <string_view>

#include "cli/option_table.h"
#include "platform/port_id.h"
#include "platform/port_map.h"

namespace korvel::cli {
namespace {

// Walks the words once; the first mistake is kept and the rest still read, so that a
// --help after it is seen.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& words)
      : words_(words), given_(OptionRows().size(), false) {}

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

  void Option(std::string_view option, std::optional<std::string_view> inlineValue) {
    const OptionRow* row = OptionNamed(option);
    if (!row)
      return Fail("unknown option '" + std::string(option) + "'");
    given_[static_cast<std::size_t>(row - OptionRows().data())] = true;
    if (!row->TakesValue()) {
      parsed_.options.*row->flag = true;
      if (inlineValue)
        Fail(std::string(option) + " takes no value");
      return;
    }
    if (!inlineValue && next_ < words_.size())
      inlineValue = words_[next_++];
    if (!inlineValue)
      return Fail(std::string(option) + " needs a value");
    Fail(row->read(*row, parsed_.options, *inlineValue));
  }

  void Positional(std::string_view word) {
    Options& o = parsed_.options;
    if (o.command == Command::None) {
      const CommandRow* command = CommandNamed(word);
      if (!command)
        return Fail("unknown command '" + std::string(word) + "'");
      o.command = command->command;
      return;
    }
    const CommandRow* command = CommandRowOf(o.command);
    const std::optional<std::string> taken =
        command->operand ? command->operand(o, word) : std::nullopt;
    if (!taken)
      return Fail("unexpected argument '" + std::string(word) + "'");
    Fail(*taken);
  }

  // Each option where it belongs and kept to its rules, then what the command cannot do
  // without.
  void CheckComplete() {
    const Options& o = parsed_.options;
    if (o.command == Command::None)
      return Fail("no command given");
    const std::span<const OptionRow> rows = OptionRows();
    for (std::size_t i = 0; i < rows.size() && parsed_.error.empty(); ++i) {
      if (!given_[i])
        continue;
      if (!rows[i].commands.Has(o.command))
        Fail(std::string(rows[i].misplaced));
      else if (rows[i].rule)
        Fail(rows[i].rule(o));
    }
    if (const CommandRow* command = CommandRowOf(o.command); command->complete)
      Fail(command->complete(o));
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
  // The options given, by their row.
  std::vector<bool> given_;
  ParsedArguments parsed_;
};

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
  return Parser(arguments).Run();
}

const char* CommandText(Command command) {
  const CommandRow* row = CommandRowOf(command);
  return row ? row->name.data() : "";
}

}  // namespace korvel::cli

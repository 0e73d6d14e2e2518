/*
 * Turns the command line into CliOptions by way of one table, in which each option has its name,
 * whether it takes a value, and a function that checks and stores it. ParseCli splits each
 * argument, looks up its rule and lets that function write into the options. Many of these
 * functions store the value before they judge it, which does no harm because ParseCli drops the
 * whole set at the first refusal. Conditions between options are checked last, so the order on the
 * command line does not matter for them.
 */
#include "tools/module_sim/cli_options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "link/frame.h"
#include "platform/port_id.h"
#include "platform/port_map.h"
#include "tools/module_sim/line_setting.h"

namespace korvel::sim {

namespace {

// A minute: far beyond any reply window, yet a reply still comes within a test's patience.
constexpr int kMaxDelayMs = 60000;

// Sets what one option names; false when its value is not acceptable.
using Apply = bool (*)(CliOptions&, const std::string&);

// A row of the table. A function pointer is enough for the action, since each setter works on the
// options it is handed and holds no state.
struct OptionRule {
  std::string_view name;
  bool takesValue;
  Apply apply;
};

// True for empty text as well, so a caller that needs some text must check the length itself.
// Bytes of 0x80 and above fail whether char is signed or not.
bool Printable(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Exactly 8 printable characters: the field width the tool cuts.
bool IdText(const std::string& text) {
  return text.size() == 8 && Printable(text);
}

// Printable ASCII and the Latin-1 letters and signs (U+00A0-U+00FF) of UTF-8 text, each as
// its Latin-1 byte, as a module made for Western Europe sends them; nothing for any other.
std::optional<std::string> Latin1Of(std::string_view utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // At the last byte there is no next one; 0 stands in and fails the continuation test below, so
    // text cut off inside a character is refused.
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
    // The two-byte UTF-8 form: C3 A9 gives (03 << 6) | 29 = E9 in hex. It is worked out for plain
    // ASCII too, but used only in the second branch, where C2 80 to C2 9F fall below A0 and are
    // refused as control characters.
    const unsigned value = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
    if (c >= 0x20 && c < 0x7F) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && (next & 0xC0u) == 0x80 && value >= 0xA0) {
      bytes += static_cast<char>(value);
      // The continuation byte has been used up with its lead byte.
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

// Exactly 8 characters, each sent as one byte.
bool SetSerial(CliOptions& o, const std::string& v) {
  const std::optional<std::string> bytes = Latin1Of(v);
  o.content.serial = bytes.value_or(v);
  // The length is counted after the conversion: eight accented letters are 16 bytes of UTF-8 but 8
  // bytes here, and pass.
  return bytes && bytes->size() == 8;
}

// A whole decimal number from low to high, both included. The text must be used up to its end, so
// "12x", "+5" and an empty text give nothing, and so does a number too large for int.
std::optional<int> Number(const std::string& text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

// Makes one setter per flag from a pointer to the member. The assignment's own value, true, is the
// result, so a flag is never refused.
template <bool Faults::*member>
bool SetFlag(CliOptions& o, const std::string&) {
  return (o.faults.*member = true);
}

// Stores the text and lets the check given as a template argument decide. With Printable an empty
// text is accepted.
template <std::string ModuleContent::*member, bool (*valid)(const std::string&)>
bool SetText(CliOptions& o, const std::string& v) {
  o.content.*member = v;
  return valid(v);
}

bool SetHelp(CliOptions& o, const std::string&) {
  return (o.help = true);
}

bool SetSetting(CliOptions& o, const std::string& v) {
  o.content.setting = v;
  // The setting is kept as text; the parse serves only as a check, and its result is dropped.
  return ParseModuleSetting(v).has_value();
}

bool SetCard(CliOptions& o, const std::string& v) {
  o.content.card = v;
  return IdText(v);
}

bool SetAnswerFrom(CliOptions& o, const std::string& v) {
  // Counts from 1: with 1 the first command may already be answered, with 3 the first two are not.
  const auto n = Number(v, 1, 1000000);
  o.faults.answerFrom = n.value_or(1);
  return n.has_value();
}

bool SetS01Length(CliOptions& o, const std::string& v) {
  // The length of the whole reply, not of its payload. The lower limit of 4 leaves room for the
  // lead byte, two check characters and the frame end.
  o.faults.s01Length = Number(v, 4, 64);
  return o.faults.s01Length.has_value();
}

// One byte in hex, "0A" or "0x0A"; never CR, which ends every frame.
bool SetS01Lead(CliOptions& o, const std::string& v) {
  const std::string_view digits = v.starts_with("0x") || v.starts_with("0X")
                                      ? std::string_view(v).substr(2)
                                      : std::string_view(v);
  unsigned lead = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), lead, 16);
  // At most two digits keep the value within a byte, so the cast below loses nothing. "0x" alone
  // leaves no digits and is refused.
  if (digits.empty() || digits.size() > 2 || error != std::errc() ||
      end != digits.data() + digits.size() || lead == kFrameEnd) {
    return false;
  }
  o.faults.s01Lead = static_cast<std::uint8_t>(lead);
  return true;
}

// A chance from 0 to 1, such as 0.25.
bool SetLoseRate(CliOptions& o, const std::string& v) {
  double rate = 0;
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), rate);
  o.faults.loseRate = rate;
  // The range is tested as two conditions that must hold, so "nan", which from_chars reads as a
  // number, is refused too.
  return !v.empty() && error == std::errc() && end == v.data() + v.size() && rate >= 0 && rate <= 1;
}

bool SetSeed(CliOptions& o, const std::string& v) {
  // Parsed straight into the seed, so its own type sets the limit; a number that does not fit is
  // an error.
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), o.faults.seed);
  return !v.empty() && error == std::errc() && end == v.data() + v.size();
}

bool SetDelay(CliOptions& o, const std::string& v) {
  const auto ms = Number(v, 0, kMaxDelayMs);
  o.faults.delay = std::chrono::milliseconds(ms.value_or(0));
  return ms.has_value();
}

bool AddUnanswered(CliOptions& o, const std::string& v) {
  // Adds to the list where most setters replace, so the option can be repeated. Each entry is
  // compared as the beginning of a command.
  o.faults.unanswered.push_back(v);
  return !v.empty() && Printable(v);
}

bool SetRegister(CliOptions& o, const std::string& v) {
  // Kept in the form PortValueName returns, not as typed, so the port map entry is the same for
  // any case.
  o.registerAs = PortValueName(v);
  return o.registerAs.has_value();
}

bool SetUnregister(CliOptions& o, const std::string&) {
  return (o.unregister = true);
}

bool SetRegistryFile(CliOptions& o, const std::string& v) {
  o.registryFile = v;
  return !v.empty();
}

// The one list of options: FindRule and OptionNames both read it, so a new option needs a row
// here, and its lines in CliUsage, which are written by hand.
constexpr OptionRule kRules[] = {
    {"--help", false, SetHelp},
    {"--setting", true, SetSetting},
    {"--serial", true, SetSerial},
    {"--version-text", true, SetText<&ModuleContent::versionText, Printable>},
    {"--customer", true, SetText<&ModuleContent::customerText, Printable>},
    {"--card", true, SetCard},
    {"--silent", false, SetFlag<&Faults::silent>},
    {"--wrong-checksum", false, SetFlag<&Faults::wrongChecksum>},
    {"--pieces", false, SetFlag<&Faults::pieces>},
    {"--stream", false, SetFlag<&Faults::stream>},
    {"--answer-from", true, SetAnswerFrom},
    {"--s01-length", true, SetS01Length},
    {"--unanswered", true, AddUnanswered},
    {"--echo", false, SetFlag<&Faults::echo>},
    {"--s01-lead", true, SetS01Lead},
    {"--lose-rate", true, SetLoseRate},
    {"--seed", true, SetSeed},
    {"--delay", true, SetDelay},
    {"--register", true, SetRegister},
    {"--unregister", false, SetUnregister},
    {"--registry-file", true, SetRegistryFile},
};

// Names must match in full; abbreviations are not found. The pointer stays valid for the whole run
// because the table is static.
const OptionRule* FindRule(std::string_view name) {
  for (const OptionRule& rule : kRules) {
    if (rule.name == name) {
      return &rule;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> PortValueName(std::string_view text) {
  const std::optional<std::int32_t> n = PortId::NumberOfName(text);
  // The range is checked before PortId::Com is called, so a name with a number outside the port
  // map gives nothing.
  if (!n || *n < kFirstPort || *n > kLastPort) {
    return std::nullopt;
  }
  return PortId::Com(*n).ValueName();
}

std::vector<std::string_view> OptionNames() {
  std::vector<std::string_view> names;
  for (const OptionRule& rule : kRules) {
    names.push_back(rule.name);
  }
  return names;
}

// A value may follow its option as "--card=ID" or as the next argument. If an option that replaces
// its value is given twice, the last one counts.
std::optional<CliOptions> ParseCli(const std::vector<std::string>& args, std::string& error) {
  CliOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::size_t equals = arg.find('=');
    // Without "=" the position is npos and substr returns the whole argument. The split is at the
    // first "=", so a value may hold others.
    const std::string name = arg.substr(0, equals);
    const OptionRule* rule = FindRule(name);
    if (rule == nullptr) {
      error = "unknown option: " + arg;
      return std::nullopt;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (rule->takesValue && i + 1 < args.size()) {
      // The next argument is taken as it stands, even if it begins with dashes, and the loop then
      // steps over it.
      value = args[++i];
    } else if (rule->takesValue) {
      error = name + " needs a value";
      return std::nullopt;
    }
    // A flag written with a value, such as "--silent=1", is refused before its setter runs.
    if ((!rule->takesValue && equals != std::string::npos) || !rule->apply(options, value)) {
      error = "bad value for " + name + ": " + value;
      return std::nullopt;
    }
  }
  // Checked after the loop, so --unregister may stand before --register.
  if (options.unregister && !options.registerAs) {
    error = "--unregister needs --register COMn";
    return std::nullopt;
  }
  return options;
}

// The limits and defaults in this text are written out by hand: 4-64 and 0-60000 repeat the checks
// in SetS01Length and SetDelay and must change with them.
std::string CliUsage() {
  return R"(Usage: korvel-module-sim [OPTION]...
A simulated KORVEL V5 module on a pseudo-terminal. Prints the device path on
stdout and answers the tool's commands until SIGINT or SIGTERM.

Module:
  --setting TEXT       the module's line setting (default 19200,e,8,1)
  --serial TEXT        serial number, 8 characters (Latin-1 ones sent as one byte)
  --version-text TEXT  version text (default 16 characters)
  --customer TEXT      customer text (default 30 characters)
  --card ID            a card with this 8-character id lies on the reader
Faults:
  --silent             answer nothing
  --wrong-checksum     answer with wrong check characters
  --pieces             send each reply in 3 pieces, 30 ms apart
  --stream             send bytes without pause that never make a frame
  --answer-from N      leave the first N-1 attempts unanswered
  --s01-length N       answer "S01" with a reply of N bytes (4-64) instead of 15
  --unanswered CMD     never answer commands starting with CMD (repeatable)
  --echo               send every byte heard straight back, at any setting,
                       before any reply (an RS-485 adapter without echo
                       suppression); with --silent, a loopback plug
  --s01-lead BYTE      answer "S01" under this lead byte, in hex (0A: the
                       reader's), with check characters that match
  --lose-rate P        leave each command heard unanswered with chance P (0-1)
  --seed N             seed of those losses (default 1): the same seed loses
                       the same commands
  --delay MS           send each reply MS ms (0-60000) after its command
Port map:
  --register COMn      name the device as COMn in the tool's registry file
  --unregister         on exit, set COMn back to no device
  --registry-file PATH registry file (default $XDG_CONFIG_HOME/VORDA/KORVEL_Tools.reg)
  --help               show this text
)";
}

}  // namespace korvel::sim

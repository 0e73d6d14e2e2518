/*
 * Renders a failure for people and for scripts: its lines and message go to one stream, and with
 * json set the same facts follow as one object on the other.
 */
#include "cli/failure.h"

#include "core/terminal_text.h"

namespace korvel::cli {
namespace {

// An error that is set wins even if it is an empty string; lines "a" and "b" give "a; b".
std::string ErrorOf(const Failure& failure) {
  if (failure.error)
    return *failure.error;
  std::string joined;
  for (const std::string& line : failure.lines)
    joined += (joined.empty() ? "" : "; ") + line;
  return joined.empty() ? failure.message : joined;
}

}  // namespace

JsonObject ResultObject(std::string_view command, bool ok) {
  JsonObject json;
  json.Text("command", command).Bool("ok", ok);
  return json;
}

void PrintFailure(const Failure& failure, std::string_view command, bool json, std::ostream& out,
                  std::ostream& err) {
  // asTyped matters only here; the JSON object below is handed the texts without TerminalText.
  const auto say = [&](const std::string& line) {
    err << "korvel-cli: " << (failure.asTyped ? line : TerminalText(line)) << std::endl;
  };
  for (const std::string& line : failure.lines)
    say(line);
  say(failure.message);
  if (!json)
    return;
  JsonObject object = ResultObject(command, false);
  object.Text("message", failure.message).Text("error", ErrorOf(failure));
  if (failure.more)
    failure.more(object);
  out << object.Str() << std::endl;
}

}  // namespace korvel::cli

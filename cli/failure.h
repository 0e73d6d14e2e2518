// The one form every failure of korvel-cli takes, a wrong command line included: lines on
// standard error and, with --json, one object on standard output.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace korvel::cli {

// The start of every JSON result, a failure's too: the command's name and whether it succeeded.
JsonObject ResultObject(std::string_view command, bool ok);

struct Failure {
  // What explains the failure (a port's refusal, what escaped the operation), said first.
  std::vector<std::string> lines = {};
  // The failure itself: the operation's own message.
  std::string message = {};
  // JSON's "error": by default the lines joined by "; ", or the message when there are none.
  std::optional<std::string> error = std::nullopt;
  // The lines go to the terminal as they are (the program's own words and what the user
  // typed), not with their control characters written out as a module's text needs.
  bool asTyped = false;
  // Further fields of the JSON object, after "error".
  std::function<void(JsonObject&)> more = {};
};

// `failure` on `err`, each line "korvel-cli: " first; with `json`, one object on `out` with
// "command", "ok" (false), "message", "error" and the failure's further fields.
void PrintFailure(const Failure& failure, std::string_view command, bool json, std::ostream& out,
                  std::ostream& err);

}  // namespace korvel::cli

// What a command prints of the module it worked on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/session.h"

namespace korvel::cli {

// What the module sent, shown byte for byte (as Latin-1) whatever the language.
std::string ModuleText(const std::string& bytes);

// The module a scan found: port, line setting and what it read; or the failure, explained
// by the refusals of `port` (none: of any port).
int ReportModule(Session& s, const PanelTexts& texts, const OperationResult& result,
                 std::optional<std::int32_t> port);

}  // namespace korvel::cli

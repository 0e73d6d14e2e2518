// journal: the journal's lines, as stored or as CSV for a spreadsheet, and the moments
// --since takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel::cli {

// Milliseconds since 1970-01-01 UTC of a date ("2026-12-17": its first moment) or a date and
// time ("2026-12-17T08:00", with seconds and a fraction if wished, "T" or a space between),
// in local time unless an offset follows ("Z", "+01:00", "+0100"), as the journal's own times
// have. Nothing for any other text.
std::optional<std::int64_t> SinceMillis(std::string_view text);

}  // namespace korvel::cli

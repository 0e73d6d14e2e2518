// The application's title and what its error display says, whatever toolkit shows it.
#pragma once

#include <string>

namespace korvel {

// The taskbar entry and the caption of the error display.
inline constexpr char kApplicationTitle[] = "KORVEL V5 Tools";

// The error display's text: `message`, with "." appended when its last character
// sorts after ".".
std::string ErrorDisplayText(const std::string& message);

}  // namespace korvel

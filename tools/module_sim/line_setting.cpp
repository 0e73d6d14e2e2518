#include "tools/module_sim/line_setting.h"

namespace korvel::sim {

namespace {

// A pty reports the standard rates up to this one; a module set faster could never be heard.
constexpr std::uint32_t kFastestPtyBaud = 460800;

}  // namespace

bool Matches(const LineSetting& module, const LineSetting& tool) {
  const bool moduleTwoStops = module.stopBits != StopBits::One;
  const bool toolTwoStops = tool.stopBits != StopBits::One;
  return module.baud == tool.baud && module.parity == tool.parity && moduleTwoStops == toolTwoStops;
}

std::optional<LineSetting> ParseModuleSetting(std::string_view text) {
  const auto setting = ParseLineSetting(text);
  if (!setting || setting->baud > kFastestPtyBaud || setting->parity == Parity::Mark ||
      setting->parity == Parity::Space) {
    return std::nullopt;
  }
  return setting;
}

}  // namespace korvel::sim

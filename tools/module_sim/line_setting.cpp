#include "tools/module_sim/line_setting.h"

#include <termios.h>

#include <array>
#include <utility>

namespace korvel::sim {

namespace {

constexpr std::array<std::pair<speed_t, std::uint32_t>, 19> kSpeeds = {{
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
}};

std::optional<std::uint32_t> BaudOfSpeed(speed_t speed) {
  for (const auto& [code, baud] : kSpeeds) {
    if (code == speed) {
      return baud;
    }
  }
  return std::nullopt;
}

bool PtyReportsBaud(std::uint32_t baud) {
  for (const auto& entry : kSpeeds) {
    if (entry.second == baud) {
      return true;
    }
  }
  return false;
}

char ParityLetter(Parity parity) {
  switch (parity) {
    case Parity::None:
      return 'n';
    case Parity::Even:
      return 'e';
    case Parity::Odd:
      return 'o';
    case Parity::Mark:
      return 'm';
    case Parity::Space:
      return 's';
  }
  return '?';
}

const char* StopBitsText(StopBits stopBits) {
  switch (stopBits) {
    case StopBits::One:
      return "1";
    case StopBits::OnePointFive:
      return "1.5";
    case StopBits::Two:
      return "2";
  }
  return "?";
}

int DataBitsOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

}  // namespace

std::string LineSettingText(const LineSetting& setting) {
  return std::to_string(setting.baud) + ',' + ParityLetter(setting.parity) + ',' +
         std::to_string(setting.dataBits) + ',' + StopBitsText(setting.stopBits);
}

bool Matches(const LineSetting& module, const LineSetting& tool) {
  const bool moduleTwoStops = module.stopBits != StopBits::One;
  const bool toolTwoStops = tool.stopBits != StopBits::One;
  return module.baud == tool.baud && module.parity == tool.parity && moduleTwoStops == toolTwoStops;
}

std::optional<LineSetting> ParseModuleSetting(std::string_view text) {
  const auto setting = ParseLineSetting(text);
  if (!setting || !PtyReportsBaud(setting->baud) || setting->parity == Parity::Mark ||
      setting->parity == Parity::Space) {
    return std::nullopt;
  }
  return setting;
}

std::optional<LineSetting> LineSettingFromTermios(const termios& attributes) {
  const auto outBaud = BaudOfSpeed(cfgetospeed(&attributes));
  const speed_t inSpeed = cfgetispeed(&attributes);
  // An input speed of 0 means "same as the output speed".
  if (!outBaud || (inSpeed != 0 && BaudOfSpeed(inSpeed) != outBaud)) {
    return std::nullopt;
  }
  LineSetting setting;
  setting.baud = *outBaud;
  if ((attributes.c_iflag & INPCK) == 0) {
    setting.parity = Parity::None;
  } else {
    setting.parity = (attributes.c_cflag & PARODD) != 0 ? Parity::Odd : Parity::Even;
  }
  setting.dataBits = DataBitsOf(attributes.c_cflag);
  setting.stopBits = (attributes.c_cflag & CSTOPB) != 0 ? StopBits::Two : StopBits::One;
  return setting;
}

}  // namespace korvel::sim

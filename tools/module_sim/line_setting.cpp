#include "tools/module_sim/line_setting.h"

#include <termios.h>

#include <array>
#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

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

bool IsStandardBaud(std::uint32_t baud) {
  for (const auto& entry : kSpeeds) {
    if (entry.second == baud) {
      return true;
    }
  }
  return false;
}

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) {
      return fields;
    }
    start = comma + 1;
  }
}

std::optional<std::uint32_t> ParseNumber(std::string_view field) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || field.empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string LineSetting::Text() const {
  return std::to_string(baud) + ',' + parity + ',' + std::to_string(dataBits) + ',' +
         (twoStopBits ? "2" : "1");
}

bool LineSetting::Matches(const LineSetting& other) const {
  return baud == other.baud && parity == other.parity && twoStopBits == other.twoStopBits;
}

std::optional<LineSetting> ParseLineSetting(std::string_view text) {
  const auto fields = SplitFields(text);
  if (fields.size() != 4 || fields[1].size() != 1) {
    return std::nullopt;
  }
  LineSetting setting;
  const auto baud = ParseNumber(fields[0]);
  const auto data = ParseNumber(fields[2]);
  if (!baud || !IsStandardBaud(*baud) || !data || *data < 5 || *data > 8) {
    return std::nullopt;
  }
  setting.baud = *baud;
  setting.dataBits = static_cast<int>(*data);
  const char parity = static_cast<char>(std::tolower(static_cast<unsigned char>(fields[1][0])));
  if (parity != 'n' && parity != 'e' && parity != 'o') {
    return std::nullopt;
  }
  setting.parity = parity;
  if (fields[3] == "1") {
    setting.twoStopBits = false;
  } else if (fields[3] == "1.5" || fields[3] == "2") {
    setting.twoStopBits = true;
  } else {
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
    setting.parity = 'n';
  } else {
    setting.parity = (attributes.c_cflag & PARODD) != 0 ? 'o' : 'e';
  }
  switch (attributes.c_cflag & CSIZE) {
    case CS5:
      setting.dataBits = 5;
      break;
    case CS6:
      setting.dataBits = 6;
      break;
    case CS7:
      setting.dataBits = 7;
      break;
    default:
      setting.dataBits = 8;
      break;
  }
  setting.twoStopBits = (attributes.c_cflag & CSTOPB) != 0;
  return setting;
}

}  // namespace korvel::sim

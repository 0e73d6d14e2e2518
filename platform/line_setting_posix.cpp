// Line settings in their termios form, for the POSIX serial backend and the simulator.
#include <termios.h>

#include <algorithm>
#include <array>

#include "platform/line_setting.h"

namespace korvel {

namespace {

// The Bxxx constant of each standard rate, in the order of StandardBauds().
constexpr std::array<speed_t, kStandardBaudCount> kSpeeds = {
    B50,      B75,      B110,     B134,     B150,     B200,     B300,     B600,
    B1200,    B1800,    B2400,    B4800,    B9600,    B19200,   B38400,   B57600,
    B115200,  B230400,  B460800,  B500000,  B576000,  B921600,  B1000000, B1152000,
    B1500000, B2000000, B2500000, B3000000, B3500000, B4000000,
};

// The two tables are joined by position alone: 19200 is entry 13 of StandardBauds() and B19200 is
// entry 13 of kSpeeds. Inserting or moving a rate in one table calls for the same change in the
// other.
std::optional<speed_t> SpeedOf(std::uint32_t baud) {
  const std::span<const std::uint32_t> bauds = StandardBauds();
  const auto found = std::find(bauds.begin(), bauds.end(), baud);
  if (found == bauds.end()) {
    return std::nullopt;
  }
  return kSpeeds[static_cast<std::size_t>(found - bauds.begin())];
}

std::optional<std::uint32_t> BaudOf(speed_t speed) {
  const auto found = std::find(kSpeeds.begin(), kSpeeds.end(), speed);
  if (found == kSpeeds.end()) {
    return std::nullopt;
  }
  return StandardBauds()[static_cast<std::size_t>(found - kSpeeds.begin())];
}

// PARENB plus the flags that pick the parity kind; nothing when the platform lacks it.
std::optional<tcflag_t> ParityFlags(Parity parity) {
  switch (parity) {
    case Parity::None:
      return tcflag_t{0};
    case Parity::Even:
      return tcflag_t{PARENB};
    case Parity::Odd:
      return tcflag_t{PARENB | PARODD};
#ifdef CMSPAR
    case Parity::Mark:
      return tcflag_t{PARENB | PARODD | CMSPAR};
    case Parity::Space:
      return tcflag_t{PARENB | CMSPAR};
#endif
    // Without CMSPAR, Mark and Space land here, and ToTermios refuses the setting.
    default:
      return std::nullopt;
  }
}

Parity ParityOf(const termios& tio) {
  if ((tio.c_iflag & INPCK) == 0 && (tio.c_cflag & PARENB) == 0) {
    return Parity::None;
  }
  const bool odd = (tio.c_cflag & PARODD) != 0;
#ifdef CMSPAR
  // CMSPAR turns PARODD's meaning from odd or even into mark or space, so it must be looked at
  // before the plain kinds.
  if ((tio.c_cflag & CMSPAR) != 0) {
    return odd ? Parity::Mark : Parity::Space;
  }
#endif
  return odd ? Parity::Odd : Parity::Even;
}

tcflag_t SizeFlag(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    // Also takes any count outside 5 to 8, which ParseLineSetting does not produce but a
    // LineSetting filled by hand can hold.
    default:
      return CS8;
  }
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

bool ToTermios(const LineSetting& setting, termios& tio) {
  const auto speed = SpeedOf(setting.baud);
  const auto parity = ParityFlags(setting.parity);
  if (!speed || !parity) {
    return false;
  }
  // All changes go into a copy, so that a late failure of the speed calls leaves `tio` untouched.
  termios raw = tio;
  // These flags would alter or swallow data: ICRNL turns byte 0x0D into 0x0A, ISTRIP drops the
  // eighth bit, and IXON by default takes 0x11 and 0x13 as flow control.
  raw.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tcflag_t parityMask = PARENB | PARODD;
#ifdef CMSPAR
  parityMask |= CMSPAR;
#endif
  // The old bits must go before the new ones are set, since CSIZE is a field of several bits: on
  // Linux, CS7 set over a leftover CS8 would still read as CS8.
  raw.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS | parityMask);
  raw.c_cflag |= CLOCAL | CREAD | SizeFlag(setting.dataBits) | *parity;
  if (setting.stopBits != StopBits::One) {
    raw.c_cflag |= CSTOPB;  // with 5 data bits the driver sends 1.5 for this
  }
  if (setting.parity != Parity::None) {
    raw.c_iflag |= INPCK;
  }
  if (::cfsetispeed(&raw, *speed) != 0 || ::cfsetospeed(&raw, *speed) != 0) {
    return false;
  }
  tio = raw;
  return true;
}

std::optional<LineSetting> LineSettingFromTermios(const termios& tio) {
  const auto outBaud = BaudOf(::cfgetospeed(&tio));
  const speed_t inSpeed = ::cfgetispeed(&tio);
  // An input speed of 0 means "same as the output speed".
  if (!outBaud || (inSpeed != 0 && BaudOf(inSpeed) != outBaud)) {
    // A non-standard input speed ends here too: BaudOf gives nothing for it, which differs from
    // the output rate.
    return std::nullopt;
  }
  // CSTOPB is a single bit, so OnePointFive and Two, once through ToTermios, both come back as
  // Two.
  const StopBits stopBits = (tio.c_cflag & CSTOPB) != 0 ? StopBits::Two : StopBits::One;
  return LineSetting{*outBaud, ParityOf(tio), DataBitsOf(tio.c_cflag), stopBits};
}

}  // namespace korvel

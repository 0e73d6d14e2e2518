/*
 * Sorts system error codes into the kinds of PortError and finds the words for them.
 * PortErrorFromErrno keeps the code beside the kind, so that PortErrorText can later quote the
 * system's own message. The words for a kind come from one constant table, which PortErrorText
 * falls back on when an error has neither detail nor code.
 */
#include "platform/port_error.h"

#include <array>

#include <cerrno>

#include "platform/system_error.h"

namespace korvel {

PortError PortErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    // A device server that refuses, resets or cannot be reached: no device is there either.
    case ECONNREFUSED:
    case ECONNRESET:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EADDRNOTAVAIL:
      return {PortErrorKind::NoDevice, error};
    case EBUSY:
    // On Linux this is the same number as EAGAIN, so a separate EAGAIN case would not compile
    // there.
    case EWOULDBLOCK:
      return {PortErrorKind::Busy, error};
    case EACCES:
    case EPERM:
    case EROFS:
      return {PortErrorKind::Permission, error};
    case ENOTTY:
      return {PortErrorKind::NotATerminal, error};
    default:
      return {PortErrorKind::Other, error};
  }
}

namespace {

struct KindWords {
  PortErrorKind kind;
  PortErrorWords words;
};

// Other last: the words of any kind the table lacks.
constexpr std::array<KindWords, 6> kKindWords = {{
    {PortErrorKind::NoDevice, {"no device for this port", "no device", "no device"}},
    {PortErrorKind::Busy, {"held by another program", "busy", "busy"}},
    {PortErrorKind::Permission, {"not permitted", "permission denied", "no permission"}},
    {PortErrorKind::NotATerminal, {"not a serial line", "not a serial line", "not a terminal"}},
    {PortErrorKind::OwnTerminal,
     {"the terminal this program runs on",
      "the terminal you are working in; map the module's adapter instead", "own terminal"}},
    {PortErrorKind::Other, {"cannot open", "cannot open", "error"}},
}};

}  // namespace

// Searches by kind, not by position. The reference points into the constant table and stays valid
// for the whole run.
const PortErrorWords& WordsOf(PortErrorKind kind) {
  for (const KindWords& entry : kKindWords) {
    if (entry.kind == kind) {
      return entry.words;
    }
  }
  return kKindWords.back().words;
}

std::string PortErrorText(const PortError& error) {
  if (!error.detail.empty()) {
    return error.detail;
  }
  if (error.systemError != 0) {
    return SystemErrorMessage(error.systemError);
  }
  // An error made from a kind alone, such as PortError{PortErrorKind::NoDevice}, ends here and
  // reads "no device for this port".
  return WordsOf(error.kind).reason;
}
}  // namespace korvel

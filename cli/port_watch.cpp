/*
 * Passes port opens on to the real backend and remembers which were refused, so that a later
 * failure can be explained. Open keeps the latest refusal under the port's name and drops it once
 * that port opens; RefusalText turns one into a line for the user.
 */
#include "cli/port_watch.h"

namespace korvel::cli {
namespace {

std::string KindText(const PortError& error) {
  switch (error.kind) {
    case PortErrorKind::NoDevice:
      return "no device";
    case PortErrorKind::Busy:
      return "busy, held by another program";
    case PortErrorKind::Permission:
      return "permission denied; join the 'dialout' group (sudo usermod -aG dialout $USER), "
             "then log in again";
    case PortErrorKind::NotATerminal:
      return "not a serial line";
    case PortErrorKind::OwnTerminal:
      return "the terminal you are working in; map the module's adapter instead";
    case PortErrorKind::Other:
      break;
  }
  // Reached by Other; the system's own words, added by RefusalText, then say the rest.
  return "cannot open";
}

}  // namespace

PortOpenResult PortWatch::Open(const std::string& name) {
  PortOpenResult result = backend_->Open(name);
  if (result.error)
    refusals_[name] = PortRefusal{.device = result.device, .error = *result.error};
  else
    refusals_.erase(name);
  return result;
}

// For example, n = 5 with /dev/ttyUSB0 busy starts "COM5 (/dev/ttyUSB0): busy, held by another
// program". A Windows device path counts as nothing mapped.
std::string RefusalText(std::int32_t n, const PortRefusal& refusal) {
  const std::string device = refusal.device.empty() || refusal.device.starts_with("\\\\.\\")
                                 ? "no device mapped"
                                 : refusal.device;
  // A number below COM1 stands for a device named by its path alone.
  const std::string port =
      n < kFirstPort ? device : "COM" + std::to_string(n) + " (" + device + ")";
  return port + ": " + KindText(refusal.error) + " (" + PortErrorText(refusal.error) + ")";
}

}  // namespace korvel::cli

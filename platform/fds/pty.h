// Opening a pseudo-terminal: the module's side of a line without a device.
#pragma once

#include <optional>
#include <string>

#include "platform/fds/unique_fd.h"

namespace korvel {

struct Pty {
  UniqueFd master;
  UniqueFd slave;  // held open, so the other side's close never hangs the line up
  std::string path;
};

struct PtyOptions {
  bool nonBlockingMaster = true;
  // No echo, no CR/NL translation, no flow control: frames are binary and carry CR.
  bool rawSlave = true;
};

// A fresh pty with its slave open; nullopt and the system's reason in `error`
// when none can be had.
std::optional<Pty> OpenPty(std::string& error, PtyOptions options = {});

}  // namespace korvel

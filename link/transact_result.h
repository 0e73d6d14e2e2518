// What one command transaction came to: the reply, or why there is none.
#pragma once

#include <optional>
#include <string>

namespace korvel {

enum class TransactError {
  Silent,       // no complete reply within the reply window
  BadCheck,     // a complete reply whose check characters do not match
  StreamCap,    // bytes kept coming without a frame until the stream limit
  NotOpen,      // no port was open
  WriteFailed,  // the port did not take the whole command
};

struct TransactResult {
  std::optional<TransactError> error;  // nothing: answered
  std::string reply;                   // the reply text when answered

  bool ok() const { return !error; }
};

}  // namespace korvel

// Brings the window back to idle when an operation is left by any path, an
// escaping exception included.
#pragma once

#include "ui/Module.h"

namespace korvel {

class IdleGuard {
 public:
  explicit IdleGuard(TfrmModule& form) : form_(form) {}
  ~IdleGuard() { form_.RestoreIdle(); }
  IdleGuard(const IdleGuard&) = delete;
  IdleGuard& operator=(const IdleGuard&) = delete;

 private:
  TfrmModule& form_;
};

}  // namespace korvel

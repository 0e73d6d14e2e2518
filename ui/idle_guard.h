// Marks an operation as running and brings the window back to idle when it is left
// by any path, an escaping exception included.
#pragma once

#include "ui/Module.h"

namespace korvel {

class IdleGuard {
 public:
  explicit IdleGuard(TfrmModule& form) : form_(form), portWasOpen_(form.program().link().IsOpen()) {
    form_.SetOperationRunning(true);
  }
  ~IdleGuard() {
    // A port open before the operation began belongs to someone else.
    form_.RestoreIdle(!portWasOpen_);
    form_.SetOperationRunning(false);
  }
  IdleGuard(const IdleGuard&) = delete;
  IdleGuard& operator=(const IdleGuard&) = delete;

 private:
  TfrmModule& form_;
  bool portWasOpen_;
};

}  // namespace korvel

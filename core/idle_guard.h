// Marks an operation as running and brings the window back to idle when it is left
// by any path, an escaping exception included.
#pragma once

#include "core/module_view.h"
#include "core/program.h"
#include "platform/clock.h"

namespace korvel {

// Back to idle whatever state an operation left: window enabled, busy off, default
// cursor, and the port closed when `closePort`. Never throws.
void RestoreIdle(Program& program, ModuleView& view, bool closePort = true) noexcept;

class IdleGuard {
 public:
  IdleGuard(Program& program, ModuleView& view)
      : program_(program),
        view_(view),
        portWasOpen_(program.link().IsOpen()),
        finePrecision_(program.clock()) {
    program_.OperationRunning = true;
  }
  ~IdleGuard() {
    // A port open before the operation began belongs to someone else.
    RestoreIdle(program_, view_, !portWasOpen_);
    program_.OperationRunning = false;
  }
  IdleGuard(const IdleGuard&) = delete;
  IdleGuard& operator=(const IdleGuard&) = delete;

 private:
  Program& program_;
  ModuleView& view_;
  bool portWasOpen_;
  // Sleep(1) and the 1 ms read wait last 1 ms for the whole operation (Windows' timer tick).
  FinePrecision finePrecision_;
};

}  // namespace korvel

// Brings an operation back to idle when it is left by any path, an escaping exception
// included: the port it opened closed, Released told.
#pragma once

#include <cstdint>

#include "core/operation_events.h"
#include "core/operations.h"
#include "link/module_link.h"
#include "platform/clock.h"

namespace korvel {

// Back to idle whatever state an operation left: the port closed when `closePort`, and
// Released told of `port`. Never throws.
void RestoreIdle(ModuleLink& link, OperationObserver& observer, std::int32_t port,
                 bool closePort = true) noexcept;

class IdleGuard {
 public:
  // `port`, when given, is where the operation works when the guard ends.
  IdleGuard(const Workbench& bench, OperationObserver& observer, const std::int32_t* port = nullptr)
      : link_(bench.link),
        observer_(observer),
        port_(port),
        portWasOpen_(bench.link.IsOpen()),
        finePrecision_(bench.clock) {}
  ~IdleGuard() {
    // A port open before the operation began belongs to someone else.
    RestoreIdle(link_, observer_, port_ != nullptr ? *port_ : 0, !portWasOpen_);
  }
  IdleGuard(const IdleGuard&) = delete;
  IdleGuard& operator=(const IdleGuard&) = delete;

 private:
  ModuleLink& link_;
  OperationObserver& observer_;
  const std::int32_t* port_;
  bool portWasOpen_;
  // Sleep(1) and the 1 ms read wait last 1 ms for the whole operation (Windows' timer tick).
  FinePrecision finePrecision_;
};

}  // namespace korvel

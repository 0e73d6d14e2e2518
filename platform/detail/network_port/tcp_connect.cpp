// The connect to a device server on both systems: the name looked up on a thread of its own
// while this one waits in short steps, then each address in turn, every wait bounded by the
// one limit and ended by a stop.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/detail/network_port/network_timing.h"
#include "platform/detail/network_port/tcp_socket.h"

namespace korvel {

namespace {

using SteadyClock = std::chrono::steady_clock;

// What the lookup thread and the waiting one share; the last of the two to let go frees it.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<ResolvedHost> found;
};

std::shared_ptr<Lookup> StartLookup(std::function<ResolvedHost()> lookUp) {
  auto lookup = std::make_shared<Lookup>();
  auto run = [lookup, lookUp = std::move(lookUp)] {
    ResolvedHost found = lookUp();
    const std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->found = std::move(found);
    lookup->done.notify_all();
  };
  try {
    // Not joined: a lookup the wait gave up on ends on its own, whenever the resolver returns.
    std::thread(run).detach();
  } catch (const std::system_error&) {
    run();  // no thread to be had: looked up here, as the system's resolver allows
  }
  return lookup;
}

bool Asked(const StopRequest& stop) {
  return stop && stop();
}

// The wait's next step: up to the deadline, and never longer than the look for a stop.
std::chrono::microseconds StepUntil(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
  return std::min<std::chrono::microseconds>(left, timing::kStopLook);
}

// The lookup's addresses, or why there are none by the deadline.
ResolvedHost AwaitLookup(Lookup& lookup, SteadyClock::time_point deadline,
                         const StopRequest& stop) {
  std::unique_lock<std::mutex> lock(lookup.mutex);
  while (!lookup.found) {
    if (Asked(stop))
      return {.addresses = {}, .error = GiveUpError(SocketGiveUp::Interrupted)};
    const auto step = StepUntil(deadline);
    if (step.count() <= 0)
      return {.addresses = {}, .error = GiveUpError(SocketGiveUp::TimedOut)};
    lookup.done.wait_for(lock, step);
  }
  return std::move(*lookup.found);
}

// One address, until it takes the connection, refuses it or the deadline passes.
SocketConnectResult TryAddress(const SocketAddress& address, SteadyClock::time_point deadline,
                               const StopRequest& stop) {
  const SocketConnectResult begun = BeginConnect(address);
  if (begun.error)
    return begun;
  for (;;) {
    std::optional<PortError> error;
    const auto step = StepUntil(deadline);
    if (Asked(stop)) {
      error = GiveUpError(SocketGiveUp::Interrupted);
    } else if (step.count() <= 0) {
      error = GiveUpError(SocketGiveUp::TimedOut);
    } else {
      const ConnectProgress progress = AwaitConnect(begun.handle, step);
      if (progress.state == ConnectState::Connected)
        return begun;
      if (progress.state == ConnectState::Failed)
        error = progress.error.value_or(PortError{PortErrorKind::NoDevice});
    }
    if (error) {
      CloseSocket(begun.handle);
      return {.handle = kInvalidPortHandle, .error = error};
    }
  }
}

}  // namespace

SocketConnectResult ConnectTcp(std::function<ResolvedHost()> lookUp,
                               std::chrono::milliseconds limit, const StopRequest& stop) {
  const auto deadline = SteadyClock::now() + limit;
  const ResolvedHost host = AwaitLookup(*StartLookup(std::move(lookUp)), deadline, stop);
  if (host.addresses.empty())
    return {.handle = kInvalidPortHandle,
            .error = host.error.value_or(PortError{PortErrorKind::NoDevice})};
  SocketConnectResult result;
  const std::size_t count = host.addresses.size();
  for (std::size_t i = 0; i < count && !Asked(stop); ++i) {
    const auto share = (deadline - SteadyClock::now()) / static_cast<int>(count - i);
    result = TryAddress(host.addresses[i], SteadyClock::now() + share, stop);
    if (!result.error)
      return result;
  }
  if (Asked(stop))
    result.error = GiveUpError(SocketGiveUp::Interrupted);
  return result;
}

}  // namespace korvel

#include "platform/stop_request.h"

#include <signal.h>

#include <initializer_list>

namespace korvel {
namespace {

// At file scope because a signal handler can reach nothing else.
volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void OnStopRequest(int) {
  gStopRequested = 1;
}

}  // namespace

// SA_RESTART keeps the system calls under way (a save's writes) from failing halfway.
const volatile std::sig_atomic_t& CatchStopRequests() {
  struct sigaction action {};
  action.sa_handler = OnStopRequest;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  return gStopRequested;
}

}  // namespace korvel

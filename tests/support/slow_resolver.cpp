// The system's resolver as korvel-cli's process tests need it, preloaded into the program
// (LD_PRELOAD): a name ending in ".unanswered.test" takes as long as a DNS server that never
// answers makes it (10 s, then no address), and "both.test" has two addresses, ::1 first and
// then 127.0.0.1. Every other name goes to the system's own resolver.
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <string_view>

namespace {

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

GetAddrInfo SystemResolver() {
  return reinterpret_cast<GetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
}

// Both lists as one: the system frees each entry of a list by itself.
int BothAddresses(const char* service, const addrinfo* hints, addrinfo** found) {
  addrinfo* v6 = nullptr;
  addrinfo* v4 = nullptr;
  if (const int error = SystemResolver()("::1", service, hints, &v6); error != 0)
    return error;
  if (const int error = SystemResolver()("127.0.0.1", service, hints, &v4); error != 0) {
    ::freeaddrinfo(v6);
    return error;
  }
  addrinfo* last = v6;
  while (last->ai_next != nullptr)
    last = last->ai_next;
  last->ai_next = v4;
  *found = v6;
  return 0;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** found) {
  const std::string_view name = node != nullptr ? node : "";
  if (name.ends_with(".unanswered.test")) {
    ::sleep(10);
    return EAI_AGAIN;
  }
  if (name == "both.test")
    return BothAddresses(service, hints, found);
  return SystemResolver()(node, service, hints, found);
}

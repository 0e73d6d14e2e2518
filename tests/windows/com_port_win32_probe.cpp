// Opens COMn through the Windows backend, as the tool does, asks the module there for its
// serial number and prints it with how long the exchanges took, for com_port_test.sh,
// which puts a simulated module there:
//   com_port_win32_probe <n> <line setting> [<other setting>]
// prints "<serial> <answered ms>", and with another setting (at which the module hears only
// noise) also "<silent ms>": the length of one unanswered transaction there.
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/commands.h"
#include "link/module_link.h"
#include "platform/clock.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"

namespace {

using namespace korvel;

// Milliseconds one transaction took by the system clock; its answer in `answered`.
std::uint32_t TimedProbe(ModuleLink& link, Clock& clock, bool& answered) {
  const std::uint32_t start = clock.timeGetTime();
  answered = ProbeModule(link);
  return clock.timeGetTime() - start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: com_port_win32_probe <port number> <line setting> [<other setting>]\n";
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const RegistryPortMap map({});
  const auto backend = MakeSerialPortBackend(map);
  const auto clock = MakeSystemClock();
  const FinePrecision finePrecision(*clock);
  ModuleLink link(*backend, *clock, Trace(false));
  if (!link.OpenCommPort(port, argv[2])) {
    std::cerr << "cannot open COM" << port << '\n';
    return 1;
  }
  // Two tries, as a sweep makes at each setting.
  bool found = false;
  std::uint32_t answeredMs = TimedProbe(link, *clock, found);
  if (!found) {
    answeredMs = TimedProbe(link, *clock, found);
  }
  const std::string reply = link.LastReply();
  link.CloseCommPort();
  if (!found) {
    std::cerr << "no valid reply; last reply " << reply.size() << " bytes\n";
    return 1;
  }
  std::cout << SerialNumber(reply) << ' ' << answeredMs;
  if (argc == 4) {
    if (!link.OpenCommPort(port, argv[3])) {
      std::cerr << "cannot open COM" << port << " at " << argv[3] << '\n';
      return 1;
    }
    bool answered = false;
    const std::uint32_t silentMs = TimedProbe(link, *clock, answered);
    link.CloseCommPort();
    if (answered) {
      std::cerr << "the module answered at " << argv[3] << '\n';
      return 1;
    }
    std::cout << ' ' << silentMs;
  }
  std::cout << std::endl;
  return 0;
}

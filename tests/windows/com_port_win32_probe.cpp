// Opens COMn through the Windows backend, as the tool does, asks the module there for its
// serial number and prints it. For com_port_test.sh, which puts a simulated module there.
//   com_port_win32_probe <n> <line setting>     exit 0 with the serial number on stdout
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/commands.h"
#include "link/module_link.h"
#include "platform/clock.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"

int main(int argc, char** argv) {
  using namespace korvel;
  if (argc != 3) {
    std::cerr << "usage: com_port_win32_probe <port number> <line setting>\n";
    return 2;
  }
  const RegistryPortMap map({});
  const auto backend = MakeSerialPortBackend(map);
  const auto clock = MakeSystemClock();
  const FinePrecision finePrecision(*clock);
  ModuleLink link(*backend, *clock, Trace(false));
  if (!link.OpenCommPort(std::atoi(argv[1]), argv[2])) {
    std::cerr << "cannot open COM" << argv[1] << '\n';
    return 1;
  }
  // Two tries, as a sweep makes at each setting.
  const bool found = ProbeModule(link) || ProbeModule(link);
  const std::string reply = link.LastReply();
  link.CloseCommPort();
  if (!found) {
    std::cerr << "no valid reply; last reply " << reply.size() << " bytes\n";
    return 1;
  }
  std::cout << SerialNumber(reply) << std::endl;
  return 0;
}

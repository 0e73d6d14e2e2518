// Opens COMn through the Windows backend, as the tool does, asks the module there for its
// serial number and prints it with how long the exchanges took, for com_port_test.sh,
// which puts a simulated module there:
//   com_port_win32_probe <n> <line setting> [<other setting>]
// prints "<serial> <answered ms>", and with another setting (at which the module hears only
// noise) also "<silent ms>": the length of one unanswered transaction there.
//   com_port_win32_probe --line-states <n>
// opens COMn at each of the twelve line settings in turn, as the tool does, and prints one
// line for each: "<setting> <BaudRate> <Parity> <ByteSize> <StopBits> <fParity>" as
// GetCommState reads the port back, then asks once for the serial number at that setting,
// so the module's side of the line shows what reached it.
//   com_port_win32_probe --line-errors <n> <line setting>
// asks COMn once and prints the line's error counts, "<framing> <parity> <overrun> <breaks>",
// or "not counted".
#include <windows.h>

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

// The Windows backend as the link drives it, keeping the handle of the port it opened last.
class HandleKeeper final : public SerialPortWrapper {
 public:
  using SerialPortWrapper::SerialPortWrapper;
  PortHandle handle = kInvalidPortHandle;

  PortOpenResult Open(const ResolvedPort& port) override {
    PortOpenResult result = SerialPortWrapper::Open(port);
    handle = result.handle;
    return result;
  }
};

// The line-state lines above; 1 when a port does not open.
int PrintLineStates(int port) {
  const RegistryPortMap map({});
  const auto system = MakeSerialPortBackend();
  HandleKeeper backend(*system);
  const auto clock = MakeSystemClock();
  ModuleLink link(backend, map, *clock, Trace(false));
  for (const char* setting : LineSettingTable) {
    if (!link.OpenCommPort(port, setting)) {
      std::cerr << "cannot open COM" << port << " at " << setting << '\n';
      return 1;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    const BOOL read = ::GetCommState(reinterpret_cast<HANDLE>(backend.handle), &dcb);
    ProbeModule(link);
    link.CloseCommPort();
    if (read == FALSE) {
      std::cerr << "GetCommState failed at " << setting << '\n';
      return 1;
    }
    std::cout << setting << ' ' << dcb.BaudRate << ' ' << int{dcb.Parity} << ' '
              << int{dcb.ByteSize} << ' ' << int{dcb.StopBits} << ' ' << dcb.fParity << '\n';
  }
  std::cout.flush();
  return 0;
}

// Opens COMn at `setting`, asks once for the serial number and prints the line's error
// counts as "framing parity overrun breaks", or "not counted"; 1 when the port does not open.
int PrintLineErrors(int port, const char* setting) {
  const RegistryPortMap map({});
  const auto backend = MakeSerialPortBackend();
  const auto clock = MakeSystemClock();
  ModuleLink link(*backend, map, *clock, Trace(false));
  if (!link.OpenCommPort(port, setting)) {
    std::cerr << "cannot open COM" << port << " at " << setting << '\n';
    return 1;
  }
  ProbeModule(link);
  const LineErrors errors = link.ReadLineErrors();
  link.CloseCommPort();
  if (!errors) {
    std::cout << "not counted" << std::endl;
  } else {
    std::cout << errors->framing << ' ' << errors->parity << ' ' << errors->overrun << ' '
              << errors->breaks << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--line-states")
    return PrintLineStates(std::atoi(argv[2]));
  if (argc == 4 && std::string(argv[1]) == "--line-errors")
    return PrintLineErrors(std::atoi(argv[2]), argv[3]);
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: com_port_win32_probe <port number> <line setting> [<other setting>]\n";
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const RegistryPortMap map({});
  const auto backend = MakeSerialPortBackend();
  const auto clock = MakeSystemClock();
  const FinePrecision finePrecision(*clock);
  ModuleLink link(*backend, map, *clock, Trace(false));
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

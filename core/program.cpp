#include "core/program.h"

#include "platform/registry.h"

namespace korvel {
namespace {

std::filesystem::path RegistryFileOf(const ProgramParts& parts) {
  return parts.registryFile.empty() ? DefaultRegistryFile() : parts.registryFile;
}

std::unique_ptr<Clock> ClockOf(ProgramParts& parts) {
  return parts.clock ? std::move(parts.clock) : MakeSystemClock();
}

std::unique_ptr<SerialPortBackend> BackendOf(ProgramParts& parts, const PortMap& map) {
  return parts.backend ? std::move(parts.backend) : MakeSerialPortBackend(map);
}

std::unique_ptr<Tone> ToneOf(ProgramParts& parts) {
  return parts.tone ? std::move(parts.tone) : MakeSystemTone();
}

}  // namespace

Program::Program(ProgramParts parts)
    : registryFile_(RegistryFileOf(parts)),
      clock_(ClockOf(parts)),
      portMap_(registryFile_),
      backend_(BackendOf(parts, portMap_)),
      link_(*backend_, *clock_, parts.trace.value_or(Trace::FromEnvironment())),
      tone_(ToneOf(parts)) {}

}  // namespace korvel

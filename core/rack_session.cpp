/*
 * Carries a rack window's calls to the port workers and brings back what they report. A call reads
 * the port map afresh and hands ports or targets to `work_`, which runs each port on a thread of
 * its own. The workers only post messages into `inbox_`; Drain() takes them on the caller's
 * thread, journals the events and applies them to `model_`. The model and the journals thus need
 * no lock, as long as one thread makes all the calls.
 */
#include "core/rack_session.h"

#include <algorithm>
#include <exception>

#include "core/languages.h"
#include "core/port_watch.h"
#include "platform/network_port.h"
#include "platform/port_map.h"
#include "platform/serial_devices.h"

namespace korvel {
namespace {

// Read once, when the session is built: a scan setting changed later does not reach the workers.
// Port 0 is only a filler, since FindAll puts each port's own number in its place.
RackSetup SetupOf(const Program& program) {
  const ToolSettings& settings = program.ToolSettings;
  return RackSetup{.registryFile = program.registryFile(),
                   .remembered = {.port = 0,
                                  .setting = settings.ScanBaudRate,
                                  .settingNo = settings.ScanBaudRateNo},
                   .trace = Trace::FromEnvironment()};
}

std::string DeviceOf(const Program& program, std::int32_t port) {
  try {
    return program.portMap().DevicePath(port);
  } catch (const std::exception&) {
    return {};  // an unreadable map names no device
  }
}

std::string AdapterOf(const std::string& device) {
  if (device.empty() || IsNetworkAddress(device))
    return {};
  const std::optional<SerialDevice> serial = FindSerialDevice(device);
  return serial ? AdapterText(*serial) : "";
}

}  // namespace

std::vector<std::int32_t> RackPorts() {
  std::vector<std::int32_t> ports;
  for (std::int32_t n = kFirstPort; n <= kLastPort; ++n)
    ports.push_back(n);
  return ports;
}

// `inbox_` must be declared before `work_`, which keeps a reference to it: the workers are then
// destroyed first and never post into a dead inbox.
RackSession::RackSession(Program& program, std::function<void()> wake)
    : program_(program),
      model_(RackPorts()),
      inbox_(std::move(wake)),
      work_(SetupOf(program), inbox_) {}

RackSession::~RackSession() {
  Close();
}

void RackSession::LookAtPorts() {
  std::vector<std::pair<std::int32_t, std::string>> idle;
  for (const RackRow& row : model_.rows()) {
    const std::string device = DeviceOf(program_, row.port);
    model_.SetDevice(row.port, device, AdapterOf(device));
    // `working` follows drained events and can lag behind the worker; a port still at work is
    // refused again when its job is started.
    if (!row.working)
      idle.emplace_back(row.port, device);
  }
  work_.Look(idle);
}

// Hands over every row, working or not. A port at work refuses the new job and is missing from the
// ports returned.
std::vector<std::int32_t> RackSession::FindAll(bool everySetting) {
  std::vector<std::pair<std::int32_t, std::string>> ports;
  for (const RackRow& row : model_.rows()) {
    const std::string device = DeviceOf(program_, row.port);
    model_.SetDevice(row.port, device, AdapterOf(device));
    ports.emplace_back(row.port, device);
  }
  return work_.FindAll(ports, everySetting);
}

// Only the device is refreshed. Port, setting and serial number stay as they were when the target
// was made, so the module confirmed is the one asked for.
std::vector<RackTarget> RackSession::AimAt(std::vector<RackTarget> targets) const {
  // The port as it is now: a module that took another's place is told apart by its serial.
  for (RackTarget& target : targets)
    target.device = DeviceOf(program_, target.port);
  return targets;
}

std::vector<std::int32_t> RackSession::SetBaudRate(const std::vector<std::int32_t>& selected,
                                                   std::int32_t settingIndex) {
  return work_.SetBaudRate(AimAt(TargetsOf(model_, selected)), settingIndex);
}

std::vector<std::int32_t> RackSession::Clear(const std::vector<RackTarget>& confirmed) {
  return work_.Clear(AimAt(confirmed));
}

std::vector<std::int32_t> RackSession::ReadCards(const std::vector<std::int32_t>& selected) {
  return work_.ReadCards(AimAt(TargetsOf(model_, selected)));
}

// The order matters: once the workers are joined nothing more can be posted, so this Drain takes
// the last message. Workers may still call the wake while they are joined, so it must not wait for
// this thread. A second call, as from the destructor, finds nothing to do.
void RackSession::Close() {
  work_.Close();
  Drain();
}

void RackSession::Journal(const OperationEvent& event) {
  // As korvel-cli scan --all: only a port where a module answered gets a scan's line.
  if (const auto* ended = std::get_if<event::Ended>(&event.what)) {
    if (ended->result.kind == OperationKind::Scan && !ended->result.answered)
      return;
  }
  // A port's journal is made at its first event and kept, so later events of the same port reach
  // the same object.
  journals_.try_emplace(event.port, program_).first->second.OnEvent(event);
}

// Every event is journalled, even one that changes no row. A port is named once, at its first
// change: three messages that alter COM3 and one that alters COM5 give {3, 5}.
std::vector<std::int32_t> RackSession::Drain() {
  std::vector<std::int32_t> changed;
  for (const RackMessage& message : inbox_.Take()) {
    const bool shown =
        std::visit(Overloaded{[this](const OperationEvent& event) {
                                Journal(event);
                                return model_.Apply(event);
                              },
                              [this](const PortSeen& seen) { return model_.Apply(seen); }},
                   message);
    const std::int32_t port =
        std::visit(Overloaded{[](const OperationEvent& event) { return event.port; },
                              [](const PortSeen& seen) { return seen.port; }},
                   message);
    if (shown && std::find(changed.begin(), changed.end(), port) == changed.end())
      changed.push_back(port);
  }
  return changed;
}

void RackSession::SortBy(RackColumn column, bool ascending) {
  model_.SortBy(column, ascending, words_, program_.MessageCatalogue, program_.LanguageIndex);
}

void RackSession::SetLanguage(std::int32_t index) {
  const Language& language = LanguageAt(index);
  program_.LanguageIndex = language.index;
  program_.ToolSettings.LanguageFlag = language.flag;
  program_.SaveLanguageFlag();
}

}  // namespace korvel

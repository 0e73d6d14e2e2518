/*
 * Plays serial ports in memory, with simulated modules answering on them, for code that talks to a
 * port backend. Bytes written pass through the port's frame assembler; a complete frame goes to
 * the responder, whose reply lands in `input` at once or in `later` under the time it is due.
 * Reads, waits and purges first move due replies into `input`. Waiting advances clock_ instead of
 * sleeping, so timeouts pass without real delay. Ports must be added before Open can find them.
 */
#include "tests/support/fake_module_backend.h"

#include <stdexcept>

#include "tools/module_sim/line_setting.h"

namespace korvel::test {
namespace {

// One byte read waits this long for a byte that does not come.
constexpr std::uint32_t kReadWaitMs = 1;

// The command text of a frame: after the lead, before the check characters and CR.
std::string CommandOf(const std::vector<std::uint8_t>& frame) {
  // One lead byte, two check characters and CR make four bytes around the text: of the 7 bytes in
  // "#01M", two check characters and CR, "01M" remains.
  return frame.size() < 4 ? std::string() : std::string(frame.begin() + 1, frame.end() - 3);
}

}  // namespace

void FakeModuleBackend::AddModule(std::int32_t n, sim::ModuleContent content, sim::Faults faults) {
  // Parsed before `content` is moved away and before ports_ is touched, so a setting that is
  // refused leaves no half-made port behind.
  const auto setting = sim::ParseModuleSetting(content.setting);
  if (!setting)
    throw std::invalid_argument("no module can hold " + content.setting);
  ports_[n].responder =
      std::make_unique<sim::ModuleResponder>(std::move(content), *setting, std::move(faults));
}

void FakeModuleBackend::AddSilentPort(std::int32_t n) {
  // Looking the number up is enough to create the port. Without a responder it opens and takes
  // writes but never replies.
  ports_[n];
}

FakeModuleBackend::Port* FakeModuleBackend::PortOf(PortHandle handle) {
  // The handle is the port number itself, so a closed port has to be turned away here, or an old
  // handle would go on working.
  const auto found = ports_.find(static_cast<std::int32_t>(handle));
  return found != ports_.end() && found->second.open ? &found->second : nullptr;
}

PortOpenResult FakeModuleBackend::Open(const ResolvedPort& port) {
  // No device file stands behind a fake port.
  const std::int32_t n = port.number;
  const auto found = ports_.find(n);
  if (found == ports_.end())
    return {.handle = kInvalidPortHandle, .error = PortError{PortErrorKind::NoDevice}, .note = ""};
  if (found->second.open)
    return {.handle = kInvalidPortHandle, .error = PortError{PortErrorKind::Busy}, .note = ""};
  found->second.open = true;
  // Replies left from an earlier opening must not reach the new one.
  found->second.input.clear();
  found->second.later.clear();
  ++openCount_;
  return {.handle = n, .error = std::nullopt, .note = ""};
}

bool FakeModuleBackend::ApplyLineSetting(PortHandle handle, const char* setting) {
  Port* port = PortOf(handle);
  if (port == nullptr)
    return false;
  port->setting = setting;
  return true;
}

bool FakeModuleBackend::Purge(PortHandle handle) {
  Port* port = PortOf(handle);
  if (port == nullptr)
    return false;
  TakeArrivals(*port);  // what reached the port before the purge goes with the rest
  // Replies not yet due stay in `later` and still arrive after the purge.
  port->input.clear();
  return true;
}

bool FakeModuleBackend::Write(PortHandle handle, const std::uint8_t* data, std::size_t count) {
  Port* port = PortOf(handle);
  if (port == nullptr)
    return false;
  Hear(static_cast<std::int32_t>(handle), *port, data, count);
  return true;
}

void FakeModuleBackend::Hear(std::int32_t n, Port& port, const std::uint8_t* bytes,
                             std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // The echo is queued byte by byte, ahead of the reply its last byte may trigger.
    if (port.responder && port.responder->faults().echo)
      port.input.push_back(bytes[i]);
    // The assembler belongs to the port, so a frame may be spread over several writes, and one
    // write may hold several frames.
    const auto frame = port.assembler.Step(bytes[i]);
    if (!frame)
      continue;
    if (recordWire)
      wire_.push_back(PortId::Com(n).ValueName() + " " + CommandOf(*frame) + " " + port.setting);
    if (!port.responder)
      continue;
    sim::Answer answer = port.responder->Respond(*frame, sim::ParseModuleSetting(port.setting));
    const auto delay = static_cast<std::uint32_t>(port.responder->faults().delay.count());
    if (delay > 0 && !answer.reply.empty())
      port.later.emplace(clock_.timeGetTime() + delay, std::move(answer.reply));
    else
      port.input.insert(port.input.end(), answer.reply.begin(), answer.reply.end());
    // The switch comes after the reply is made: this frame is answered under the old setting, the
    // next one is met with the new.
    if (answer.switchTo)
      port.responder->SwitchSetting(*answer.switchTo);
  }
}

void FakeModuleBackend::TakeArrivals(Port& port) {
  while (!port.later.empty() && port.later.begin()->first <= clock_.timeGetTime()) {
    const auto& bytes = port.later.begin()->second;
    port.input.insert(port.input.end(), bytes.begin(), bytes.end());
    port.later.erase(port.later.begin());
  }
}

bool FakeModuleBackend::ReadByte(PortHandle handle, std::uint8_t& byte) {
  Port* port = PortOf(handle);
  if (port != nullptr)
    TakeArrivals(*port);
  if (port == nullptr || port->input.empty()) {
    // A failed read must cost time, or a caller looping until its deadline on clock_ would never
    // get there.
    clock_.Advance(kReadWaitMs);
    return false;
  }
  byte = port->input.front();
  port->input.pop_front();
  return true;
}

void FakeModuleBackend::WaitReadable(PortHandle handle, std::chrono::microseconds limit) {
  Port* port = PortOf(handle);
  if (port != nullptr)
    TakeArrivals(*port);
  if (port != nullptr && !port->input.empty())
    return;
  // Rounded up, so 1500 microseconds become 2 ms and a short wait still moves the clock.
  const auto ms =
      static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(limit).count());
  const std::uint32_t now = clock_.timeGetTime();
  // Replies already due were taken above, so the difference is positive. With now at 100 and a
  // reply due at 130, a limit of 50 advances 30 ms and a limit of 20 advances 20.
  const bool arrives =
      port != nullptr && !port->later.empty() && port->later.begin()->first - now <= ms;
  clock_.Advance(arrives ? port->later.begin()->first - now : ms);
}

LineErrors FakeModuleBackend::ReadLineErrors(PortHandle handle) {
  const Port* port = PortOf(handle);
  return port != nullptr ? port->lineErrors : std::nullopt;
}

void FakeModuleBackend::Close(PortHandle handle) {
  // A second Close finds no open port, so openCount_ is not lowered twice.
  if (Port* port = PortOf(handle)) {
    port->open = false;
    --openCount_;
  }
}

}  // namespace korvel::test

// The port half of the module link: open, close, the two write primitives and the line's
// error counts.
#include <string>
#include <utility>

#include "link/link_timing.h"
#include "link/module_link.h"
#include "platform/clock.h"

namespace korvel {

ModuleLink::ModuleLink(SerialPortBackend& backend, const PortMap& ports, Clock& clock, Trace trace)
    : backend_(backend), ports_(ports), clock_(clock), trace_(trace) {}

bool ModuleLink::OpenCommPort(std::int32_t n, const char* setting) {
  // A second open would leak the first descriptor and its lock; the port stays single.
  CloseCommPort();
  // The map is read here, once, and the backend given the device.
  const ResolvedPort port = ports_.Resolve(PortId::Com(n));
  const PortOpenResult result = backend_.Open(port);
  lastDevice_ = port.device;
  CommHandle = result.handle;
  if (CommHandle == kInvalidPortHandle) {
    lastOpenError_ = result.error.value_or(PortError{});
    trace_.OpenFailed(port.device.empty() ? PortId::Com(n).SystemName() : port.device,
                      PortErrorText(*lastOpenError_));
    return false;
  }
  lastOpenError_.reset();
  if (!result.note.empty()) {
    trace_.OpenNote(port.device, result.note);
  }
  open_ = true;
  SavedTimeouts = backend_.GetTimeouts(CommHandle);
  backend_.SetWorkingTimeouts(CommHandle);
  // A local port runs on whatever the setting did; a device server that did not set it (or
  // was stopped while it did) leaves no line at that setting: the open fails there.
  if (!backend_.ApplyLineSetting(CommHandle, setting)) {
    if (auto refused = backend_.LineSettingRefusal(CommHandle)) {
      CloseCommPort();
      CommHandle = kInvalidPortHandle;
      lastOpenError_ = std::move(refused);
      trace_.OpenFailed(port.device, PortErrorText(*lastOpenError_));
      return false;
    }
  }
  return true;
}

void ModuleLink::CloseCommPort() {
  if (!open_) {
    return;  // handle 0 at start is a live descriptor here (stdin), never ours to close
  }
  backend_.SetTimeouts(CommHandle, SavedTimeouts);
  backend_.Close(CommHandle);
  open_ = false;
}

bool ModuleLink::SendByte(int byte) {
  const auto value = static_cast<std::uint8_t>(byte & 0xFF);
  const bool written = backend_.Write(Port(), &value, 1);
  clock_.Sleep(timing::ClockMs(timing::kSendBytePause));
  return written;
}

bool ModuleLink::SendBytes(const std::uint8_t* bytes, std::int32_t count) {
  const bool written = count <= 0 || backend_.Write(Port(), bytes, static_cast<std::size_t>(count));
  clock_.Sleep(timing::ClockMs(timing::kSendBlockPause));
  return written;
}

LineErrors ModuleLink::ReadLineErrors() {
  return open_ ? backend_.ReadLineErrors(CommHandle) : std::nullopt;
}

PortHandle ModuleLink::Port() const {
  return open_ ? CommHandle : kInvalidPortHandle;
}

}  // namespace korvel

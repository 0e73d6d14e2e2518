// The serial seam's front: a COM number whose map entry is a network address is reached
// through a serial device server; every other port goes to the platform's own backend.
#include <exception>
#include <map>
#include <utility>

#include "platform/detail/network_port/connection.h"
#include "platform/port_id.h"

namespace korvel {

namespace {

// The map as the platform backend sees it: the lookup the router has just made answers its
// next question once more, so that an open reads the map once.
class OneLookup final : public PortMap {
 public:
  explicit OneLookup(const PortMap& map) : map_(map) {}
  std::string DevicePath(std::int32_t n) const override {
    if (held_ && held_->first == n) {
      return std::exchange(held_, std::nullopt)->second;
    }
    return map_.DevicePath(n);
  }
  std::string Lookup(std::int32_t n) {
    held_ = {n, map_.DevicePath(n)};
    return held_->second;
  }
  void Drop() { held_.reset(); }

 private:
  const PortMap& map_;
  mutable std::optional<std::pair<std::int32_t, std::string>> held_;
};

class RoutingSerialPort final : public SerialPortBackend {
 public:
  RoutingSerialPort(const PortMap& map, const LocalBackendMaker& makeLocal, StopRequest stop)
      : lookup_(map), local_(makeLocal(lookup_)), stop_(std::move(stop)) {}

  PortOpenResult Open(const PortId& port) override {
    const std::string device = NetworkDeviceOf(port);
    if (device.empty()) {
      PortOpenResult result = local_->Open(port);
      lookup_.Drop();
      return result;
    }
    PortOpenResult result;
    result.device = device;
    const auto address = ParseNetworkAddress(device);
    if (!address) {
      result.error = PortError{PortErrorKind::NoDevice};
      return result;
    }
    if (auto port = NetworkPort::Open(*address, stop_, result)) {
      network_.emplace(result.handle, std::move(port));
    }
    return result;
  }

  // A server's line has no read time-outs of ours to save: the waiting is done here.
  PortTimeouts GetTimeouts(PortHandle handle) override {
    return Find(handle) ? PortTimeouts{} : local_->GetTimeouts(handle);
  }
  bool SetTimeouts(PortHandle handle, const PortTimeouts& timeouts) override {
    return Find(handle) || local_->SetTimeouts(handle, timeouts);
  }
  bool SetWorkingTimeouts(PortHandle handle) override {
    return Find(handle) || local_->SetWorkingTimeouts(handle);
  }
  bool ApplyLineSetting(PortHandle handle, const char* setting) override {
    NetworkPort* port = Find(handle);
    return port ? port->ApplyLineSetting(setting) : local_->ApplyLineSetting(handle, setting);
  }
  std::optional<PortError> LineSettingRefusal(PortHandle handle) override {
    NetworkPort* port = Find(handle);
    return port ? port->lineSettingRefusal() : local_->LineSettingRefusal(handle);
  }
  bool Purge(PortHandle handle) override {
    NetworkPort* port = Find(handle);
    return port ? port->Purge() : local_->Purge(handle);
  }
  bool Write(PortHandle handle, const std::uint8_t* data, std::size_t count) override {
    NetworkPort* port = Find(handle);
    return port ? port->Write(data, count) : local_->Write(handle, data, count);
  }
  bool ReadByte(PortHandle handle, std::uint8_t& byte) override {
    NetworkPort* port = Find(handle);
    return port ? port->ReadByte(byte) : local_->ReadByte(handle, byte);
  }
  void WaitReadable(PortHandle handle, std::chrono::microseconds limit) override {
    if (NetworkPort* port = Find(handle)) {
      port->WaitReadable(limit);
    } else {
      local_->WaitReadable(handle, limit);
    }
  }
  PortWaitHandle WaitHandle(PortHandle handle) override {
    NetworkPort* port = Find(handle);
    return port ? port->WaitHandle() : local_->WaitHandle(handle);
  }
  void Close(PortHandle handle) override {
    if (network_.erase(handle) == 0) {
      local_->Close(handle);
    }
  }

 private:
  // The address `port` stands for, given or from the map (which also answers for a
  // device given without a COM number); "" for a device of the platform's own.
  std::string NetworkDeviceOf(const PortId& port) {
    if (!port.device().empty())
      return IsNetworkAddress(port.device()) ? port.device() : std::string{};
    try {
      std::string device = lookup_.Lookup(port.number());
      return IsNetworkAddress(device) ? device : std::string{};
    } catch (const std::exception&) {
      return {};  // the platform backend says what an unreadable map means
    }
  }

  NetworkPort* Find(PortHandle handle) const {
    const auto found = network_.find(handle);
    return found != network_.end() ? found->second.get() : nullptr;
  }

  OneLookup lookup_;
  std::unique_ptr<SerialPortBackend> local_;
  std::map<PortHandle, std::unique_ptr<NetworkPort>> network_;
  StopRequest stop_;
};

}  // namespace

std::unique_ptr<SerialPortBackend> WithNetworkPorts(const PortMap& map,
                                                    const LocalBackendMaker& makeLocal,
                                                    StopRequest stop) {
  return std::make_unique<RoutingSerialPort>(map, makeLocal, std::move(stop));
}

}  // namespace korvel

// The serial seam's front: a port whose device is a network address is reached through a
// serial device server; every other port goes to the system's own backend.
#include <memory>
#include <set>
#include <utility>

#include "platform/detail/serial_port/local_port.h"
#include "platform/network_port.h"
#include "platform/serial_port.h"

namespace korvel {

namespace {

class RoutingSerialPort final : public ForwardingSerialPort {
 public:
  RoutingSerialPort(std::unique_ptr<SerialPortBackend> local,
                    std::unique_ptr<SerialPortBackend> network)
      : local_(std::move(local)), network_(std::move(network)) {}

  PortOpenResult Open(const ResolvedPort& port) override {
    PortOpenResult result = ForwardingSerialPort::Open(port);
    if (result.handle != kInvalidPortHandle && IsNetworkAddress(port.device)) {
      networkHandles_.insert(result.handle);
    }
    return result;
  }

  void Close(PortHandle handle) override {
    ForwardingSerialPort::Close(handle);
    networkHandles_.erase(handle);
  }

 protected:
  SerialPortBackend& Opener(const ResolvedPort& port) override {
    return IsNetworkAddress(port.device) ? *network_ : *local_;
  }
  SerialPortBackend& Server(PortHandle handle) override {
    return networkHandles_.contains(handle) ? *network_ : *local_;
  }

 private:
  std::unique_ptr<SerialPortBackend> local_;
  std::unique_ptr<SerialPortBackend> network_;
  std::set<PortHandle> networkHandles_;  // the open ports the network backend serves
};

}  // namespace

std::unique_ptr<SerialPortBackend> MakeSerialPortBackend(StopRequest stop) {
  return std::make_unique<RoutingSerialPort>(MakeLocalSerialPort(),
                                             MakeNetworkSerialPort(std::move(stop)));
}

}  // namespace korvel

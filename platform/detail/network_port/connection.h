// One connection to a serial device server, as the network ports' backend holds it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/detail/network_port/rfc2217.h"
#include "platform/network_port.h"
#include "platform/serial_port.h"

namespace korvel {

// One connection to a server, open from Open() until Close(). Every wait on the server is
// bounded and looks for `stop` every timing::kStopLook; what the server sends is kept only up
// to fixed bounds, whatever it sends.
class NetworkPort {
 public:
  // Connects and, for RFC 2217, agrees the options and waits for the server's answer, so
  // that a busy or silent server is refused here rather than in a transaction.
  static std::unique_ptr<NetworkPort> Open(const NetworkAddress& address, StopRequest stop,
                                           PortOpenResult& result);
  ~NetworkPort();
  NetworkPort(const NetworkPort&) = delete;
  NetworkPort& operator=(const NetworkPort&) = delete;

  PortHandle handle() const { return socket_; }
  // Sends the four line values and waits for the server's four acknowledgements, each of
  // which must report the value asked for.
  bool ApplyLineSetting(const char* setting);
  // Why the last ApplyLineSetting failed, when the line cannot be used at that setting.
  const std::optional<PortError>& lineSettingRefusal() const { return refusal_; }
  bool Purge();
  bool Write(const std::uint8_t* data, std::size_t count);
  // Once a stop is asked for, the line's bytes are no longer taken: a reply under way then
  // ends at its window instead of at a stream's end.
  bool ReadByte(std::uint8_t& byte);
  void WaitReadable(std::chrono::microseconds limit);
  PortWaitHandle WaitHandle() const;

 private:
  enum class Wait { Answered, Silent, Gone, Stopped };

  NetworkPort(NetworkProtocol protocol, PortHandle socket, StopRequest stop);
  bool Stopped() const { return stop_ && stop_(); }
  // Reads what has come within `limit` into the received bytes; false once the connection is gone.
  bool Receive(std::chrono::microseconds limit);
  // Waits until each of `wanted` is acknowledged, the connection ends, a stop is asked for or
  // `limit` passes.
  template <std::size_t N>
  Wait AwaitAcks(const std::array<rfc2217::Command, N>& wanted, std::chrono::milliseconds limit);
  // Keeps what one decoded byte gave: the line's bytes, unless a purge's answer is awaited.
  void Take(const rfc2217::Decoded& decoded);
  // Appends the line's bytes, keeping no more than a bounded tail of them.
  void Keep(std::span<const std::uint8_t> bytes);
  bool Send(const std::vector<std::uint8_t>& bytes);
  // What a server that closes at once said: busy, or no device behind it.
  PortError RefusalOf();
  // Decodes what is still unread in the socket, without answering it.
  void TakeWhatRemains();
  // Why an ApplyLineSetting whose acknowledgements did not all come failed.
  PortError UnansweredError(Wait waited) const;

  NetworkProtocol protocol_;
  PortHandle socket_;
  StopRequest stop_;
  bool gone_ = false;
  rfc2217::Decoder decoder_;
  std::deque<std::uint8_t> received_;
  // The value of the last acknowledgement of each command since they were last cleared.
  std::map<rfc2217::Command, std::vector<std::uint8_t>> acks_;
  bool purging_ = false;  // a purge was sent and its answer has not come
  std::chrono::steady_clock::time_point purgeDeadline_;
  std::optional<PortError> refusal_;
};

}  // namespace korvel

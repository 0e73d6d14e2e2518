// The serial link to the module: one port at a time, framed command
// transactions and the receive state. One object per program.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/frame.h"
#include "link/line_heard.h"
#include "link/trace.h"
#include "link/transact_result.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"

namespace korvel {

class Clock;

class ModuleLink {
 public:
  // `ports` resolves each port number to its device as the port is opened.
  ModuleLink(SerialPortBackend& backend, const PortMap& ports, Clock& clock, Trace trace);

  // Serial port connection.
  bool OpenCommPort(std::int32_t n, const char* setting);
  // Why the last OpenCommPort failed; nothing after one that succeeded.
  const std::optional<PortError>& LastOpenError() const { return lastOpenError_; }
  // The device the last OpenCommPort resolved its port to, opened or not; "" before any.
  const std::string& LastDevice() const { return lastDevice_; }
  // The map each open resolves its port by.
  const PortMap& ports() const { return ports_; }
  void CloseCommPort();
  // Each pauses after writing, whatever the port did; false when it did not take every byte.
  bool SendByte(int byte);
  bool SendBytes(const std::uint8_t* bytes, std::int32_t count);
  bool IsOpen() const { return open_; }
  // The open port's line error counts since its open, where its driver keeps them; not
  // counted while no port is open.
  LineErrors ReadLineErrors();

  // Command transactions: module frame (0x0F/0x0F) and reader frame (0x09/0x0A).
  bool ModuleTransact(const char* command);
  bool ReaderTransact(const char* command);
  // The same transactions, telling why one failed; the wire sees exactly the same.
  TransactResult ModuleTransactResult(const char* command);
  TransactResult ReaderTransactResult(const char* command);

  // Why the last transaction had no reply; nothing when it had one.
  const std::optional<TransactError>& LastError() const { return lastError_; }
  // How long the last transaction's reply took, from its command's last byte to the reply's
  // CR, in ms; nothing when no frame came.
  const std::optional<std::uint32_t>& LastReplyTime() const { return lastReplyTime_; }
  // What the line brought during the last transaction, reply or not.
  const LineHeard& LastHeard() const { return listener_.heard(); }
  std::int32_t ReplyCount() const { return rx_.ReplyCount; }
  const std::string& LastReply() const { return LastReply_; }
  const ReceiveState& receiveState() const { return rx_; }

  // Handles the window's pending messages while a transaction waits for bytes. Alone, it
  // is called at every idle read, about once a millisecond.
  void SetMessagePump(std::function<void()> pump) { pump_ = std::move(pump); }
  // A window's wait: returns once the port's bytes can be read (when `port` is watchable),
  // or once it has handled one or more of its own events, or when `limit` has passed.
  // It must start no operation of its own. With it the link sleeps between events instead
  // of polling; without it, and without a pump, the link waits in the backend alone.
  using EventWait =
      std::function<void(const PortWaitHandle& port, std::chrono::microseconds limit)>;
  void SetEventWait(EventWait wait) { eventWait_ = std::move(wait); }
  // Handles the window's pending messages once, through the pump (or the event wait, not
  // waiting), as the operations do at their own pump points; nothing without either.
  void PumpMessages() { Pump(); }

 private:
  TransactResult Transact(const char* command, std::uint8_t commandLead, std::uint8_t replyLead);
  bool SendFrame(std::uint8_t lead, const char* text, std::uint8_t n);
  // Nothing when a reply came and checks; otherwise what the line did instead.
  std::optional<TransactError> AwaitReply(std::uint8_t replyLead);
  std::optional<TransactError> FinishFrame();
  void Pump();
  // After an idle read that left the window open: waits for a byte, a window event or
  // the window's end, whichever comes first. False when the face can only be pumped.
  bool WaitForInput(std::uint32_t start);
  // The open port, or the invalid handle, on which every primitive achieves nothing.
  PortHandle Port() const;

  SerialPortBackend& backend_;
  const PortMap& ports_;
  Clock& clock_;
  Trace trace_;
  PortHandle CommHandle = 0;
  PortTimeouts SavedTimeouts{};
  bool open_ = false;
  std::optional<PortError> lastOpenError_;
  std::string lastDevice_;
  std::optional<TransactError> lastError_;
  ReceiveState rx_;
  LineListener listener_;
  std::optional<std::uint32_t> lastReplyTime_;
  std::string LastReply_;
  std::function<void()> pump_;
  EventWait eventWait_;
};

}  // namespace korvel

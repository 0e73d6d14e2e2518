// The serial link to the module: one port at a time, framed command
// transactions and the receive state. One object per program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "link/frame.h"
#include "link/trace.h"
#include "platform/serial_port.h"

namespace korvel {

class Clock;

// The twelve line settings the tool knows, in the order of the window's list.
inline constexpr std::array<const char*, 12> LineSettingTable = {
    "4800,n,8,1",  "4800,e,8,1",  "9600,n,8,1",   "9600,e,8,1",
    "19200,n,8,1", "19200,e,8,1", "38400,n,8,1",  "38400,e,8,1",
    "57600,n,8,1", "57600,e,8,1", "115200,n,8,1", "115200,e,8,1"};
inline constexpr std::int32_t kDefaultLineSettingIndex = 5;  // "19200,e,8,1"

// "\\.\COM" followed by n in decimal.
std::string CommPortName(std::int32_t n);

class ModuleLink {
 public:
  ModuleLink(SerialPortBackend& backend, Clock& clock, Trace trace);

  // Serial port connection.
  bool OpenCommPort(std::int32_t n, const char* setting);
  void CloseCommPort();
  void SendByte(int byte);
  void SendBytes(const std::uint8_t* bytes, std::int32_t count);
  bool IsOpen() const { return open_; }

  // Command transactions: module frame (0x0F/0x0F) and reader frame (0x09/0x0A).
  bool ModuleTransact(const char* command);
  bool ReaderTransact(const char* command);

  std::int32_t ReplyCount() const { return rx_.ReplyCount; }
  const std::string& LastReply() const { return LastReply_; }
  const ReceiveState& receiveState() const { return rx_; }

  // Handles the window's pending messages while a transaction waits for bytes.
  void SetMessagePump(std::function<void()> pump) { pump_ = std::move(pump); }

 private:
  bool Transact(const char* command, std::uint8_t commandLead, std::uint8_t replyLead);
  void SendFrame(std::uint8_t lead, const char* text, std::uint8_t n);
  bool AwaitReply(std::uint8_t replyLead);
  bool FinishFrame();
  void Pump();
  // The open port, or the invalid handle, on which every primitive achieves nothing.
  PortHandle Port() const;

  SerialPortBackend& backend_;
  Clock& clock_;
  Trace trace_;
  PortHandle CommHandle = 0;
  PortTimeouts SavedTimeouts{};
  bool open_ = false;
  ReceiveState rx_;
  std::string LastReply_;
  std::function<void()> pump_;
};

}  // namespace korvel

// Windows backend of the serial port seam: the Win32 communication calls on
// "\\.\COMn", held exclusively (share mode 0), read one byte at a time.
#include <windows.h>

#include <map>
#include <utility>

#include "platform/detail/port_error_win32.h"
#include "platform/detail/serial_port/local_port.h"
#include "platform/port_id.h"
#include "platform/serial_port.h"

namespace korvel {

namespace {

// The working time-outs: a one-byte read returns after about 1 ms when no byte
// comes; no time-out between bytes and none for writing.
constexpr COMMTIMEOUTS kWorkingTimeouts = {
    .ReadIntervalTimeout = 0,
    .ReadTotalTimeoutMultiplier = 0,
    .ReadTotalTimeoutConstant = 1,
    .WriteTotalTimeoutMultiplier = 0,
    .WriteTotalTimeoutConstant = 0,
};

// Everything received and everything not yet sent, and any read or write under way.
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

HANDLE HandleOf(PortHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

PortTimeouts FromCommTimeouts(const COMMTIMEOUTS& t) {
  return {{t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
           t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant}};
}

COMMTIMEOUTS ToCommTimeouts(const PortTimeouts& t) {
  return {t.values[0], t.values[1], t.values[2], t.values[3], t.values[4]};
}

// ClearCommError's flags of the faults met since the last look, one count each.
void AddFlags(LineErrorCounts& counts, DWORD errors) {
  counts.framing += (errors & CE_FRAME) != 0 ? 1 : 0;
  counts.parity += (errors & CE_RXPARITY) != 0 ? 1 : 0;
  counts.overrun += (errors & (CE_OVERRUN | CE_RXOVER)) != 0 ? 1 : 0;
  counts.breaks += (errors & CE_BREAK) != 0 ? 1 : 0;
}

class Win32SerialPort final : public SerialPortBackend {
 public:
  // The device is the port's own name, "COMn", opened as "\\.\COMn".
  PortOpenResult Open(const ResolvedPort& port) override {
    PortOpenResult result;
    const std::optional<std::int32_t> n = PortId::NumberOfName(port.device);
    if (!n) {
      result.error = PortError{PortErrorKind::NoDevice};
      return result;
    }
    const HANDLE handle =
        ::CreateFileA(PortId::Com(*n).SystemName().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      result.error = PortErrorFromLastError(::GetLastError());
      return result;
    }
    result.handle = reinterpret_cast<PortHandle>(handle);
    // The line as found, so Close hands it back as it was; the link restores the time-outs.
    DCB found{};
    found.DCBlength = sizeof found;
    if (::GetCommState(handle, &found) != FALSE) {
      found_[result.handle] = found;
    }
    // Flags raised before this open are not this line's: cleared unread, and counting starts.
    DWORD before = 0;
    if (::ClearCommError(handle, &before, nullptr) != FALSE) {
      counted_[result.handle] = LineErrorCounts{};
    }
    return result;
  }

  PortTimeouts GetTimeouts(PortHandle handle) override {
    COMMTIMEOUTS timeouts{};
    ::GetCommTimeouts(HandleOf(handle), &timeouts);
    return FromCommTimeouts(timeouts);
  }

  bool SetTimeouts(PortHandle handle, const PortTimeouts& timeouts) override {
    COMMTIMEOUTS native = ToCommTimeouts(timeouts);
    return ::SetCommTimeouts(HandleOf(handle), &native) != FALSE;
  }

  bool SetWorkingTimeouts(PortHandle handle) override {
    COMMTIMEOUTS working = kWorkingTimeouts;
    return ::SetCommTimeouts(HandleOf(handle), &working) != FALSE;
  }

  // The port's own state, then the text through the system's parser: what the text does
  // not name (flow control, handshake lines) stays as the port had it.
  bool ApplyLineSetting(PortHandle handle, const char* setting) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    return ::GetCommState(HandleOf(handle), &dcb) != FALSE &&
           ::BuildCommDCBA(setting != nullptr ? setting : "", &dcb) != FALSE &&
           ::SetCommState(HandleOf(handle), &dcb) != FALSE;
  }

  bool Purge(PortHandle handle) override {
    return ::PurgeComm(HandleOf(handle), kPurgeAll) != FALSE;
  }

  bool Write(PortHandle handle, const std::uint8_t* data, std::size_t count) override {
    DWORD written = 0;
    return ::WriteFile(HandleOf(handle), data, static_cast<DWORD>(count), &written, nullptr) !=
               FALSE &&
           written == count;
  }

  bool ReadByte(PortHandle handle, std::uint8_t& byte) override {
    DWORD read = 0;
    if (::ReadFile(HandleOf(handle), &byte, 1, &read, nullptr) == FALSE) {
      ::Sleep(1);  // a failed read (an adapter pulled out) returns at once; no caller spins
      return false;
    }
    return read == 1;
  }

  // The system flags the faults, it does not count them: each look adds what it finds.
  LineErrors ReadLineErrors(PortHandle handle) override {
    const auto counts = counted_.find(handle);
    DWORD errors = 0;
    if (counts == counted_.end() || ::ClearCommError(HandleOf(handle), &errors, nullptr) == FALSE) {
      return std::nullopt;
    }
    AddFlags(counts->second, errors);
    return counts->second;
  }

  void Close(PortHandle handle) override {
    if (handle == kInvalidPortHandle) {
      return;
    }
    counted_.erase(handle);
    if (const auto found = found_.find(handle); found != found_.end()) {
      ::SetCommState(HandleOf(handle), &found->second);
      found_.erase(found);
    }
    ::CloseHandle(HandleOf(handle));
  }

 private:
  // Each open port's line state as Open found it.
  std::map<PortHandle, DCB> found_;
  // Each open port's error counts since its open, where the system reports its flags.
  std::map<PortHandle, LineErrorCounts> counted_;
};

}  // namespace

std::unique_ptr<SerialPortBackend> MakeLocalSerialPort() {
  return std::make_unique<Win32SerialPort>();
}

}  // namespace korvel

// One serial port as the tool names it, and every form of its name: COMn, found through
// the port map, or a device given as it is, or both when a command line lets a COM number
// stand for a device of its own. The device is only text here (a path, or an address a
// network backend understands); the backend that opens it decides what it may be.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

class PortId {
 public:
  PortId() = default;
  // COMn, its device as the port map names it.
  static PortId Com(std::int32_t n) { return PortId(n, {}); }
  // `device` itself, as COMn when n names a number, else as no COM number at all.
  static PortId Device(std::string device, std::int32_t n = kNoNumber) {
    return PortId(n, std::move(device));
  }

  // What a port without a COM number has for one.
  static constexpr std::int32_t kNoNumber = 0;

  std::int32_t number() const { return number_; }
  bool HasNumber() const { return number_ != kNoNumber; }
  // The device given with the port; "": the port map names it.
  const std::string& device() const { return device_; }

  // "\\.\COMn": the name Windows opens the port by, the same form for every n.
  std::string SystemName() const;
  // "COMn": the port's value name in the port map, and its name in every message.
  std::string ValueName() const;
  // "COMn", or the device itself for a port without a COM number.
  std::string DisplayName() const;

  // n of "COMn" (the letters in any case), n in decimal without leading zeros.
  static std::optional<std::int32_t> NumberOfName(std::string_view text);
  // n of "\\.\COMn", the system's name of the port ("COM" in any case, n as in NumberOfName).
  static std::optional<std::int32_t> NumberOfSystemName(std::string_view text);
  // n of a port number in decimal ("5"), as --port gives it.
  static std::optional<std::int32_t> NumberOfText(std::string_view text);

  auto operator<=>(const PortId&) const = default;

 private:
  PortId(std::int32_t n, std::string device) : number_(n), device_(std::move(device)) {}

  std::int32_t number_ = kNoNumber;
  std::string device_;
};

// "COM1-COM16": the ports from `first` to `last`.
std::string PortRangeName(std::int32_t first, std::int32_t last);

}  // namespace korvel

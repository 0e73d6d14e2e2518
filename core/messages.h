// The catalogue rows the tool shows, by name: the one place a row number is written.
#pragma once

namespace korvel::msg {

inline constexpr int kTitle = 0;
inline constexpr int kStartScanModule = 1;
inline constexpr int kBaudRateLabel = 4;
inline constexpr int kSetBaudRateButton = 5;
inline constexpr int kExit = 11;
inline constexpr int kScanModule = 14;
inline constexpr int kSerialLabel = 15;   // "S/N"
inline constexpr int kVersionLabel = 17;  // "VER"
inline constexpr int kScanCom = 18;
inline constexpr int kModuleInfoOk = 19;
inline constexpr int kModuleInfoError = 20;
inline constexpr int kModuleNotFind = 21;
inline constexpr int kReadCard = 28;
inline constexpr int kCancelReadCard = 29;
inline constexpr int kReadCardOk = 30;
inline constexpr int kReadCardError = 31;
inline constexpr int kSetBaudRate = 32;
inline constexpr int kSetBaudRateOk = 33;
inline constexpr int kSetBaudRateError = 34;
inline constexpr int kCustomerLabel = 35;  // "Customer"
inline constexpr int kClearButton = 36;
inline constexpr int kClearOk = 37;
inline constexpr int kClearError = 38;

}  // namespace korvel::msg

// What an operation is asked to do: the module it works on, which module that must be, when
// to stop, and what each operation needs besides (the ports a scan tries, the lock box's
// choice, the setting to switch to, when the card loop ends). A face builds one from its own
// controls or options; the window's come from the program's settings and its widgets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/line_setting.h"
#include "platform/port_map.h"

namespace korvel {

// Where a module answered: ScanCommNo, ScanBaudRate and ScanBaudRateNo of the settings. The
// number may lie outside the table (an edited settings file); the text is what the port opens
// with.
struct ModulePlace {
  std::int32_t port = 0;  // COMn; 0: none
  std::string setting = kDefaultLineSetting;
  std::int32_t settingNo = kDefaultLineSettingIndex;
};

struct OperationRequest {
  ModulePlace module;
  // A scan found the module there (ModuleReady); set-baud, clear and read-cards refuse without.
  bool ready = false;
  // The serial number the module must have: a presence check that another module answers
  // ends the operation there, before anything else is sent to it.
  std::optional<std::string> requiredSerial{};
  // The serial number the module last answered with, as the face knows it ("" when it does
  // not): the card loop, which asks for none, names its module by it.
  std::string knownSerial{};
  // Asked at each safe point, between transactions; true there ends the operation the way
  // its own end does, the port closed, with no outcome and no error. None: never.
  std::function<bool()> stopRequested{};
};

// Whether the module that answered with `answeredSerial` (its bytes) is the one `required`
// names (UTF-8, as the user typed what the faces show); true when none is required. The
// bytes are compared as the faces show them, each the Latin-1 character of its value, so that
// a typed "Ä" is the module's byte 0xC4 on every system.
bool IsRequiredSerial(const std::optional<std::string>& required,
                      const std::string& answeredSerial);

// The ports a scan tries: the remembered one first (when allowed and one is remembered),
// then the sweep over COMfirst to COMlast; no sweep when first > last. A module the sweep
// finds is saved as the remembered one unless `remember` is false.
struct ScanReach {
  bool remembered;
  std::int32_t first;
  std::int32_t last;
  bool remember = true;
};
// The window's scan: the remembered port, then COM1-COM16.
inline constexpr ScanReach kFullScan{.remembered = true, .first = kFirstPort, .last = kLastPort};

struct ScanRequest {
  OperationRequest common{};
  ScanReach reach = kFullScan;
  // The lock box: each port is swept at the module's setting alone; clear, at all twelve.
  bool locked = true;
};

struct BaudRateRequest {
  OperationRequest common{};
  // The setting to switch to, an index of LineSettingTable; outside it (a list without a
  // selection), nothing goes to the module and the change fails.
  std::int32_t settingIndex = -1;
};

struct CardLoopRequest {
  OperationRequest common{};
  // Asked before each turn of the loop once the reader answered; false ends the loop as a
  // second click on Read Card does, with its outcome. None: the loop runs until a stop.
  std::function<bool()> keepReading{};
  // A turn whose command the line did not take (the adapter pulled out) ends the loop after
  // the turn under way, and the loop failed.
  bool lineGoneFails = false;
};

}  // namespace korvel

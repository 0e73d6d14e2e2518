// What one operation did, kept as it runs and handed back at its end: a face shows it, the
// journal's line is made from it, and a face may build its next request on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/operation_request.h"
#include "core/port_finding.h"
#include "core/settings.h"

namespace korvel {

// The operations the journal names ("scan", "set-baud", "clear", "read-cards").
enum class OperationKind { Scan, SetBaudRate, ClearCustomer, ReadCards };

// Why a card loop ended when its line took no more bytes: the journal's "error" and
// korvel-cli's words for it.
inline constexpr char kLineGoneText[] = "the line takes no more bytes; the device is gone";

// A card the loop read: its identifier as the reply held it, and when (LocalTimestamp).
struct CardRead {
  std::string id;
  std::string time;
};

struct OperationResult {
  // None for work that is no operation of its own (finding a port's setting for a face).
  std::optional<OperationKind> kind;
  // Where it worked: the module as it was asked for, or where a scan or a search for the
  // setting found it answering. A baud-rate change keeps the setting it began at; the one it
  // switches to is newSetting.
  ModulePlace module;
  std::string newSetting;
  // The device its last open resolved the port to, opened or not; "" when it opened none.
  std::string device;
  // The outcome it signalled and the message shown with it; none when it ended without one
  // (stopped, or something escaped it).
  std::optional<bool> success;
  std::optional<int> messageRow;
  // What followed that message where it was shown: the port a scan names (" : #3)").
  std::string messageSuffix;
  // A presence check ("S01") was answered, by the module with answeredSerial, whether or not
  // it is the one the request requires. Without one, answeredSerial is the serial number the
  // request knew.
  bool answered = false;
  std::string answeredSerial;
  // Scan, and the search for a port's setting: a module answered and it is the required one.
  bool found = false;
  // Scan: what the module sent, byte for byte (empty until read).
  std::string serial;
  std::string version;
  std::string customer;
  // It ended at a stop the request asked for, between two exchanges.
  bool stopped = false;
  // The card loop ended because its line took no more bytes: it failed, whatever it read.
  bool lineGone = false;
  // What escaped it, as the error display shows it.
  std::string error;
  // The cards the loop read, and the last of them; each was told as it came, so none is
  // kept beyond the last however long the loop runs.
  std::int64_t cardCount = 0;
  CardRead lastCard;
  // What each port it reached showed (its open, its presence checks), in port order.
  std::vector<PortFinding> findings;
  // A scan that remembered its module: what became of that save, once it was waited for.
  std::optional<SettingsResult> save;

  // An outcome of success, and nothing escaped.
  bool Succeeded() const { return success == true && error.empty(); }
};

}  // namespace korvel

// What one operation did, kept as it runs: the journal's line is made from it once the
// operation is over, and a face may show the card the loop read last from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

struct OperationRecord {
  // None for work that is no operation of its own (finding a port's setting for a face).
  std::optional<OperationKind> kind;
  // The port and line setting it was aimed at when it began (a baud-rate change changes the
  // second), and the setting a baud-rate change switches to.
  std::int32_t port = 0;
  std::string setting;
  std::string newSetting;
  // The outcome it signalled and the message shown with it; none when it ended without one
  // (stopped, or something escaped it).
  std::optional<bool> success;
  std::optional<int> messageRow;
  // What followed that message where it was shown: the port a scan names (" : #3)").
  std::string messageSuffix;
  // A presence check of this operation was answered: Program::AnsweredSerial is that module's.
  bool answered = false;
  // The face ended the card loop because its line takes no more bytes: the loop failed,
  // whatever it read before.
  bool lineGone = false;
  // What escaped it, as the error display showed it.
  std::string error;
  // The cards the loop read, and the last of them; each went to the journal as it came, so
  // none is kept beyond the last however long the loop runs.
  std::int64_t cardCount = 0;
  CardRead lastCard;
};

}  // namespace korvel

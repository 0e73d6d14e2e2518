// What one operation did, kept as it runs: the journal's line is made from it once the
// operation is over, and a face may show the cards the loop read from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

// The operations the journal names ("scan", "set-baud", "clear", "read-cards").
enum class OperationKind { Scan, SetBaudRate, ClearCustomer, ReadCards };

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
  // A presence check of this operation was answered: Program::AnsweredSerial is that module's.
  bool answered = false;
  // The face ended the card loop because its line takes no more bytes: the loop failed,
  // whatever it read before.
  bool lineGone = false;
  // What escaped it, as the error display showed it.
  std::string error;
  std::vector<CardRead> cards;
};

}  // namespace korvel

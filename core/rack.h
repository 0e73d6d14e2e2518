// The rack: every port of this machine as a row (COM1-COM16), what is known of the module on
// it, kept in step with the events of the operations that run on its ports. Both rack windows
// show it: a face draws the rows in `order()` with the texts `Cell` gives and turns its
// headers' clicks into `SortBy`; it never keeps module state of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/form_controls.h"
#include "core/operation_events.h"
#include "core/port_finding.h"
#include "core/rack_texts.h"

namespace korvel {

enum class RackColumn {
  Port,
  Device,
  State,
  Setting,
  Serial,
  Version,
  Customer,
  LastOperation,
  Finding,
  Cards,
  Count  // not a column
};
inline constexpr int kRackColumns = static_cast<int>(RackColumn::Count);

// A row whose card loop just read a card shows it in this colour, as the main window flashes.
inline constexpr Colour kCardFlashColour = Colour::Red;

// Refused: the port would not open for another reason (no permission, not a terminal), said
// in `holder`.
enum class PortPresence { Unknown, Missing, Free, Busy, Refused };

// What one port's operations, or a look at it, found about the port itself.
struct PortSeen {
  std::int32_t port = 0;
  PortPresence presence = PortPresence::Unknown;
  std::string holder;  // busy: who holds it ("minicom (pid 4242)"), when known
};

struct RackRow {
  std::int32_t port = 0;
  std::string device;   // the map's device of the port ("": none)
  std::string adapter;  // the adapter as korvel-cli ports names it ("": not known)
  PortPresence presence = PortPresence::Unknown;
  std::string holder;
  // The module's line setting, or the one being tried while `trying`.
  std::string setting;
  std::int32_t settingNo = -1;
  bool trying = false;
  // What the module sent, byte for byte ("" until a scan read it).
  std::string serial;
  std::string version;
  std::string customer;
  std::optional<OperationKind> lastOperation;
  std::optional<bool> lastSuccess;  // none: stopped, or no outcome
  std::string lastTime;             // LocalTimestamp() of its end
  // Why a scan found no module here ("Why not found"); none after one that found it.
  std::optional<PortFinding> finding;
  std::int64_t cards = 0;  // read by the card loop now running or last run
  std::string lastCard;
  bool flashing = false;  // the last card is shown in red now
  bool working = false;   // an operation runs on this port

  // A scan found a module here: it can be worked on, aimed by its serial number.
  bool Found() const { return !serial.empty(); }
};

class RackModel {
 public:
  // A row for each port of `ports`, in that order.
  explicit RackModel(const std::vector<std::int32_t>& ports);

  const std::vector<RackRow>& rows() const { return rows_; }
  // Indexes into rows() in the order shown.
  const std::vector<std::size_t>& order() const { return order_; }
  const RackRow* Row(std::int32_t port) const;

  // Follows one event of an operation on the event's port; false when it changed nothing
  // shown (an event of another port, or one the rack does not show).
  bool Apply(const OperationEvent& event);
  bool Apply(const PortSeen& seen);
  void SetDevice(std::int32_t port, std::string device, std::string adapter);

  // Sorted by the column's text in the language (numbers by value), ties by port.
  void SortBy(RackColumn column, bool ascending, const RackWords& words,
              const MessageCatalogue& catalogue, std::int32_t language);

  bool AnyWorking() const;

 private:
  RackRow* Find(std::int32_t port);

  std::vector<RackRow> rows_;
  std::vector<std::size_t> order_;
};

// A column's heading, as UTF-8.
std::string RackHeading(RackColumn column, const RackWords& words,
                        const MessageCatalogue& catalogue, std::int32_t language);
// A cell's text, as UTF-8: the module's bytes as Latin-1 (as korvel-cli shows them), the
// rack's words in the language.
std::string RackCell(const RackRow& row, RackColumn column, const RackWords& words,
                     const MessageCatalogue& catalogue, std::int32_t language);
// An operation's name in the language (the catalogue's "Scan Module" and the like).
std::string OperationTitle(OperationKind kind, const MessageCatalogue& catalogue,
                           std::int32_t language);

// A module the rack works on, aimed by port, setting and serial number.
struct RackTarget {
  std::int32_t port = 0;
  std::string device;
  std::string setting;
  std::int32_t settingNo = -1;
  std::string serial;  // the module's bytes
};

// The found modules among `ports` (the selected rows), in port order; others are left out.
std::vector<RackTarget> TargetsOf(const RackModel& model, const std::vector<std::int32_t>& ports);

// The one confirmation before clearing: the question, then a line per module, its port and
// serial number ("COM3  KV500123"), as UTF-8.
std::string ClearConfirmation(const std::vector<RackTarget>& targets, const RackWords& words,
                              std::int32_t language);

}  // namespace korvel

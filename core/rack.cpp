/*
 * Keeps the state of many ports as rows and turns it into the texts of a table. Operation events
 * and port sightings enter through the two Apply methods, which find the row by port number and
 * change its fields; RackCell later makes the text of a cell from those fields, so language
 * matters at display time and not when an event arrives. Sorting rearranges order_, a list of
 * indices, and leaves rows_ in place. TargetsOf copies chosen rows out for an operation on several
 * ports, and ClearConfirmation lists such targets in the question put to the user.
 */
#include "core/rack.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "core/messages.h"
#include "core/utf8.h"
#include "platform/clock.h"
#include "platform/port_error.h"
#include "platform/port_id.h"

namespace korvel {
namespace {

// The module's own bytes as korvel-cli and the journal show them, whatever the language.
std::string ModuleText(const std::string& bytes) {
  return ToUtf8(bytes, kModuleTextLanguage);
}

std::string Catalogue(const MessageCatalogue& catalogue, int row, std::int32_t language) {
  return ToUtf8(catalogue.Message(row, language), language);
}

// The time of day of a LocalTimestamp ("2026-12-17T08:02:05.941+00:00" -> "08:02:05").
std::string TimeOfDay(const std::string& timestamp) {
  const std::size_t at = timestamp.find('T');
  // The eight characters after the T are hh:mm:ss, which drops the fraction and the offset. A text
  // without a T is returned whole.
  return at == std::string::npos ? timestamp : timestamp.substr(at + 1, 8);
}

std::string StateText(const RackRow& row, const RackWords& words, std::int32_t language) {
  // Work hides the presence: while an operation runs on the port, what was last seen of it is kept
  // in the row but not shown.
  if (row.working)
    return words.Text(RackWord::Working, language);
  switch (row.presence) {
    case PortPresence::Missing:
      return words.Text(RackWord::Missing, language);
    case PortPresence::Free:
      return words.Text(RackWord::Free, language);
    case PortPresence::Busy:
      return words.Text(RackWord::Busy, language) + (row.holder.empty() ? "" : ": " + row.holder);
    // For a refused port `holder` carries the whole text to show, not the name of a program.
    case PortPresence::Refused:
      return row.holder;
    case PortPresence::Unknown:
      break;
  }
  return {};
}

std::string LastOperationText(const RackRow& row, const RackWords& words,
                              const MessageCatalogue& catalogue, std::int32_t language) {
  if (!row.lastOperation)
    return {};
  std::string text = OperationTitle(*row.lastOperation, catalogue, language);
  // While the operation runs, lastSuccess and lastTime still belong to the one before it, so the
  // title stands alone.
  if (row.working)
    return text;
  // lastSuccess has three states: empty reads as stopped, true as ok and false as failed.
  const RackWord outcome = !row.lastSuccess   ? RackWord::Stopped
                           : *row.lastSuccess ? RackWord::Ok
                                              : RackWord::Failed;
  return text + ": " + words.Text(outcome, language) + " " + TimeOfDay(row.lastTime);
}

// The finding's word, then its sentence in the language: "bad-check: a device answers ...".
std::string FindingText(const RackRow& row, std::int32_t language) {
  if (!row.finding)
    return {};
  return std::string(FindingWord(row.finding->kind)) + ": " +
         ToUtf8(FindingHint(*row.finding, language), language);
}

std::string CardsText(const RackRow& row) {
  // Blank rather than "0" for a port where no card was read. With 3 cards and a last id, the cell
  // is "3", two spaces and the id.
  if (row.cards == 0 && row.lastCard.empty())
    return {};
  return std::to_string(row.cards) + (row.lastCard.empty() ? "" : "  " + ModuleText(row.lastCard));
}

// What the row's presence becomes when its port would not open.
void NotOpened(RackRow& row, const event::PortNotOpened& refused) {
  // An event without an error leaves the presence as it was, and so does an error of a kind other
  // than the two below.
  if (!refused.error)
    return;
  if (refused.error->kind == PortErrorKind::NoDevice)
    row.presence = PortPresence::Missing;
  else if (refused.error->kind == PortErrorKind::Busy)
    row.presence = PortPresence::Busy;
}

// A scan starts afresh: what an earlier one found no longer holds.
void ScanBegins(RackRow& row) {
  row.serial.clear();
  row.version.clear();
  row.customer.clear();
  row.setting.clear();
  // -1 marks that no setting number is known. Presence, device and card fields are left alone,
  // since a scan does not make them outdated.
  row.settingNo = -1;
  row.finding.reset();
}

// What the scan found at `port` when it found no module there; none once one answered.
std::optional<PortFinding> FindingOf(const OperationResult& result, std::int32_t port) {
  for (const PortFinding& finding : result.findings) {
    // The result may hold findings for other ports, so the number is compared. An Answered finding
    // is passed over, which leaves the row's finding empty for a port whose module replied.
    if (finding.port == port && finding.kind != FindingKind::Answered)
      return finding;
  }
  return std::nullopt;
}

void Ends(RackRow& row, const OperationResult& result) {
  row.working = false;
  // Cleared here as well as by their own events: a run can end between a setting tried and a
  // serial read, or between a card and its CardShown, and the marks would otherwise stay on.
  row.trying = false;
  row.flashing = false;
  // A stopped run is stored as no verdict, whatever its success says, and LastOperationText relies
  // on that.
  row.lastSuccess = result.stopped ? std::nullopt : result.success;
  row.lastTime = LocalTimestamp();
  if (result.kind == OperationKind::Scan) {
    // The result's setting replaces the one shown last, which may be one the sweep was merely
    // trying.
    if (result.answered) {
      row.setting = result.module.setting;
      row.settingNo = result.module.settingNo;
    } else {
      ScanBegins(row);  // nothing answered: no module is known here
    }
    // Must follow ScanBegins, which resets the finding along with the rest.
    row.finding = FindingOf(result, row.port);
  }
  // The register is wiped: the text read before is no longer the module's.
  if (result.kind == OperationKind::ClearCustomer && result.Succeeded())
    row.customer.clear();
}

}  // namespace

// Takes the operation's name from the message catalogue, so the rack uses the same wording as the
// catalogue's own labels. A kind outside the switch gives an empty title.
std::string OperationTitle(OperationKind kind, const MessageCatalogue& catalogue,
                           std::int32_t language) {
  switch (kind) {
    case OperationKind::Scan:
      return Catalogue(catalogue, msg::kScanModule, language);
    case OperationKind::SetBaudRate:
      return Catalogue(catalogue, msg::kSetBaudRate, language);
    case OperationKind::ClearCustomer:
      return Catalogue(catalogue, msg::kClearButton, language);
    case OperationKind::ReadCards:
      return Catalogue(catalogue, msg::kReadCard, language);
  }
  return {};
}

RackModel::RackModel(const std::vector<std::int32_t>& ports) {
  for (const std::int32_t port : ports) {
    // The size before the push is the index of the row about to be added, so three ports start
    // with order_ 0, 1, 2, the order they were given in.
    order_.push_back(rows_.size());
    RackRow row;
    row.port = port;
    rows_.push_back(std::move(row));
  }
}

// Linear search that gives the first row with this number, or null. The pointer leads into rows_
// and would dangle if the vector grew.
RackRow* RackModel::Find(std::int32_t port) {
  const auto row =
      std::find_if(rows_.begin(), rows_.end(), [port](const RackRow& r) { return r.port == port; });
  return row == rows_.end() ? nullptr : &*row;
}

const RackRow* RackModel::Row(std::int32_t port) const {
  // Find changes nothing itself, and its result becomes a pointer to const again on return, so the
  // cast lets one search serve both.
  return const_cast<RackModel*>(this)->Find(port);
}

// Changes the row of the event's port and returns true when the event was one the rack handles.
// False means an unknown port or an event caught by the generic handler at the end. That handler
// also takes event types added later, so a new one is ignored without a compile error until it
// gets its own lambda.
bool RackModel::Apply(const OperationEvent& event) {
  RackRow* row = Find(event.port);
  if (!row)
    return false;
  return std::visit(Overloaded{
                        [row](const event::Began& began) {
                          row->working = true;
                          row->lastOperation = began.kind;
                          // Old findings go at the start, so the row does not show an earlier
                          // module while the new scan runs.
                          if (began.kind == OperationKind::Scan)
                            ScanBegins(*row);
                          if (began.kind == OperationKind::ReadCards) {
                            row->cards = 0;
                            row->lastCard.clear();
                          }
                          return true;
                        },
                        [row](const event::SettingTried& tried) {
                          // Provisional until a serial is read: `trying` makes RackCell add " ..."
                          // to the setting.
                          row->setting = tried.setting;
                          row->trying = true;
                          return true;
                        },
                        [row](const event::PortNotOpened& refused) {
                          NotOpened(*row, refused);
                          return true;
                        },
                        [row](const event::Probing&) {
                          // Probing is taken as a sign that the port opened, so a holder noted
                          // earlier no longer applies.
                          row->presence = PortPresence::Free;
                          row->holder.clear();
                          return true;
                        },
                        [row](const event::SerialRead& read) {
                          row->serial = read.serial;
                          row->settingNo = read.settingNo;
                          row->trying = false;
                          return true;
                        },
                        [row](const event::VersionRead& read) {
                          row->version = read.version;
                          return true;
                        },
                        [row](const event::CustomerRead& read) {
                          row->customer = read.customer;
                          return true;
                        },
                        [row](const event::Switched& switched) {
                          row->setting = switched.setting;
                          row->settingNo = switched.index;
                          return true;
                        },
                        [row](const event::Card& card) {
                          // The event brings the running count, so it is stored and not added to.
                          row->cards = card.count;
                          row->lastCard = card.card.id;
                          row->flashing = true;
                          return true;
                        },
                        [row](const event::CardShown&) {
                          row->flashing = false;
                          return true;
                        },
                        [row](const event::Ended& ended) {
                          Ends(*row, ended.result);
                          return true;
                        },
                        [](const auto&) { return false; },
                    },
                    event.what);
}

bool RackModel::Apply(const PortSeen& seen) {
  RackRow* row = Find(seen.port);
  if (!row)
    return false;
  // Presence and holder are replaced together, so a name does not outlive the state it explains.
  // An operation in progress is not touched.
  row->presence = seen.presence;
  row->holder = seen.holder;
  return true;
}

void RackModel::SetDevice(std::int32_t port, std::string device, std::string adapter) {
  // A port without a row is ignored.
  if (RackRow* row = Find(port)) {
    row->device = std::move(device);
    row->adapter = std::move(adapter);
  }
}

void RackModel::SortBy(RackColumn column, bool ascending, const RackWords& words,
                       const MessageCatalogue& catalogue, std::int32_t language) {
  // One key per row, at the row's own index, made before sorting so that cell texts are not built
  // anew at each comparison.
  std::vector<std::pair<std::string, std::int64_t>> keys;
  for (const RackRow& row : rows_) {
    // Ports and cards compare as numbers with an empty text: as text COM10 would come before COM2,
    // as numbers 2 comes before 10. Other columns compare their cell text, with 0 as the number.
    const bool numeric = column == RackColumn::Port || column == RackColumn::Cards;
    keys.emplace_back(numeric ? "" : RackCell(row, column, words, catalogue, language),
                      column == RackColumn::Cards  ? row.cards
                      : column == RackColumn::Port ? row.port
                                                   : 0);
  }
  std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
    // The tie refers into `keys`, which must not change during the sort.
    const auto key = [&](std::size_t i) { return std::tie(keys[i].first, keys[i].second); };
    if (key(a) != key(b))
      return ascending ? key(a) < key(b) : key(b) < key(a);
    // Equal keys fall back to the port, upward in both directions: ports 5 and 3 with the same
    // state are listed 3, 5 whether ascending or not. For equal keys and ports it yields false, as
    // std::sort requires.
    return rows_[a].port < rows_[b].port;
  });
}

bool RackModel::AnyWorking() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const RackRow& row) { return row.working; });
}

std::string RackHeading(RackColumn column, const RackWords& words,
                        const MessageCatalogue& catalogue, std::int32_t language) {
  switch (column) {
    case RackColumn::Port:
      return words.Text(RackWord::Port, language);
    case RackColumn::Device:
      return words.Text(RackWord::Device, language);
    case RackColumn::State:
      return words.Text(RackWord::State, language);
    case RackColumn::Setting:
      return words.Text(RackWord::Setting, language);
    case RackColumn::Serial:
      return Catalogue(catalogue, msg::kSerialLabel, language);
    case RackColumn::Version:
      return Catalogue(catalogue, msg::kVersionLabel, language);
    case RackColumn::Customer:
      return Catalogue(catalogue, msg::kCustomerLabel, language);
    case RackColumn::LastOperation:
      return words.Text(RackWord::LastOperation, language);
    case RackColumn::Finding:
      return words.Text(RackWord::Finding, language);
    // Count shares the path of Cards, so a value that names no real column still gets a text;
    // RackCell does the same.
    case RackColumn::Cards:
    case RackColumn::Count:
      break;
  }
  return words.Text(RackWord::Cards, language);
}

// Makes the text of one cell, the same text SortBy compares for columns that are not numeric.
// Module bytes go through ModuleText and so do not vary with `language`, while state, operation
// and finding do.
std::string RackCell(const RackRow& row, RackColumn column, const RackWords& words,
                     const MessageCatalogue& catalogue, std::int32_t language) {
  switch (column) {
    case RackColumn::Port:
      return PortId::Com(row.port).ValueName();
    case RackColumn::Device:
      return row.adapter.empty() ? row.device : row.device + " (" + row.adapter + ")";
    case RackColumn::State:
      return StateText(row, words, language);
    case RackColumn::Setting:
      return row.trying ? row.setting + " ..." : row.setting;
    case RackColumn::Serial:
      return ModuleText(row.serial);
    case RackColumn::Version:
      return ModuleText(row.version);
    case RackColumn::Customer:
      return ModuleText(row.customer);
    case RackColumn::LastOperation:
      return LastOperationText(row, words, catalogue, language);
    case RackColumn::Finding:
      return FindingText(row, language);
    case RackColumn::Cards:
    case RackColumn::Count:
      break;
  }
  return CardsText(row);
}

// Picks the rows that are in `ports`, hold a found module and are not at work. The targets follow
// the order of model.rows(), not of `ports`, and a port repeated in `ports` still gives one target
// per row. The values are copied, so later events do not alter a target already taken.
std::vector<RackTarget> TargetsOf(const RackModel& model, const std::vector<std::int32_t>& ports) {
  std::vector<RackTarget> targets;
  for (const RackRow& row : model.rows()) {
    if (!row.Found() || row.working ||
        std::find(ports.begin(), ports.end(), row.port) == ports.end())
      continue;
    targets.push_back(RackTarget{.port = row.port,
                                 .device = row.device,
                                 .setting = row.setting,
                                 .settingNo = row.settingNo,
                                 .serial = row.serial});
  }
  return targets;
}

std::string ClearConfirmation(const std::vector<RackTarget>& targets, const RackWords& words,
                              std::int32_t language) {
  // The question, a blank line, then one line per target such as "COM3", two spaces and the
  // serial, so the user sees which modules are meant.
  std::string text = words.Text(RackWord::ConfirmClear, language) + "\n";
  for (const RackTarget& target : targets)
    text += "\n" + PortId::Com(target.port).ValueName() + "  " + ModuleText(target.serial);
  return text;
}

}  // namespace korvel

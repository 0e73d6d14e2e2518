/*
 * Turns one operation event into texts for the panels. PanelTextsOf visits the event's variant
 * with a short-lived Texts, whose overloads build the texts from catalogue rows and the event's
 * own data. PanelTexts passes each event through that function and keeps the latest text of each
 * panel, so what it holds depends on the order in which events arrive.
 */
#include "core/operation_texts.h"

#include "core/commands.h"
#include "core/messages.h"
#include "platform/port_id.h"

namespace korvel {
namespace {

// " : #" and the port number, as the scan texts end.
std::string PortNumberText(std::int32_t n) {
  return " : #" + std::to_string(n);
}

// " (COM:1-16)....": the ports a sweep tries; without a sweep, the remembered port.
std::string ScanRangeText(const event::ScanStarted& scan, std::int32_t remembered) {
  // An empty range stands for no sweep: first 1, last 0 with port 3 remembered gives "
  // (COM:3)....".
  if (scan.first > scan.last)
    return " (COM:" + std::to_string(remembered) + ")....";
  return " (COM:" + std::to_string(scan.first) + "-" + std::to_string(scan.last) + ")....";
}

// The texts of one kind of event, given the event's port and the catalogue's message rows.
class Texts {
 public:
  Texts(std::int32_t port, const MessageCatalogue& catalogue, std::int32_t languageIndex)
      : port_(port), catalogue_(catalogue), language_(languageIndex) {}

  // Rewrites all four panels, so the serial number, version and customer text of an earlier module
  // do not stand beside a new scan.
  std::vector<PanelText> operator()(const event::ScanStarted& scan) const {
    return {{InfoPanel::Message, Row(msg::kScanModule) + ScanRangeText(scan, port_)},
            {InfoPanel::Serial, BlankSerialText(Row(msg::kSerialLabel))},
            {InfoPanel::Version, BlankVersionText(Row(msg::kVersionLabel))},
            {InfoPanel::Customer, BlankCustomerText(Row(msg::kCustomerLabel))}};
  }
  std::vector<PanelText> operator()(const event::Probing&) const {
    return {{InfoPanel::Message, Row(msg::kScanCom) + PortNumberText(port_)}};
  }
  std::vector<PanelText> operator()(const event::SerialRead& read) const {
    return {{InfoPanel::Serial, FieldText(Row(msg::kSerialLabel), read.serial)}};
  }
  std::vector<PanelText> operator()(const event::VersionRead& read) const {
    return {{InfoPanel::Version, FieldText(Row(msg::kVersionLabel), read.version)}};
  }
  std::vector<PanelText> operator()(const event::CustomerRead& read) const {
    return {{InfoPanel::Customer, FieldText(Row(msg::kCustomerLabel), read.customer)}};
  }
  std::vector<PanelText> operator()(const event::ModuleInformed& informed) const {
    return {{InfoPanel::Message, Row(msg::kModuleInfoOk) + ScanPortSuffix(port_, informed.device)}};
  }
  std::vector<PanelText> operator()(const event::InformationMissing& missing) const {
    return {
        {InfoPanel::Message, Row(msg::kModuleInfoError) + ScanPortSuffix(port_, missing.device)}};
  }
  std::vector<PanelText> operator()(const event::ModuleNotFound&) const {
    return {{InfoPanel::Message, Row(msg::kModuleNotFind)}};
  }
  std::vector<PanelText> operator()(const event::Switching& switching) const {
    return {{InfoPanel::Message, Row(msg::kSetBaudRate) + " = " + switching.setting}};
  }
  std::vector<PanelText> operator()(const event::Clearing&) const {
    return {{InfoPanel::Customer, BlankCustomerText(Row(msg::kCustomerLabel))}};
  }
  std::vector<PanelText> operator()(const event::CardLoopStarting&) const {
    return {{InfoPanel::Message, Row(msg::kReadCard)}};
  }
  std::vector<PanelText> operator()(const event::Card& card) const {
    return {{InfoPanel::Message, CardIdText(card.card.id)}};
  }
  std::vector<PanelText> operator()(const event::Concluded& outcome) const {
    // The message is on the panel already, perhaps with a port suffix; writing the bare row here
    // would wipe that suffix.
    if (outcome.announced)
      return {};
    return {{InfoPanel::Message, Row(outcome.row)}};
  }
  // Overload resolution prefers the plain overloads above, so this takes only the event kinds
  // without one. A new kind added to the variant therefore compiles and shows nothing until it
  // gets its own overload.
  template <class Other>
  std::vector<PanelText> operator()(const Other&) const {
    return {};
  }

 private:
  const std::string& Row(int row) const { return catalogue_.Message(row, language_); }

  std::int32_t port_;
  const MessageCatalogue& catalogue_;
  std::int32_t language_;
};

}  // namespace

std::string ScanPortSuffix(std::int32_t port, const std::string& device) {
  // Both conditions count: without a device name the number is printed even when it is kNoNumber.
  if (port == PortId::kNoNumber && !device.empty())
    return " : " + device + ")";
  return PortNumberText(port) + ")";
}

std::vector<PanelText> PanelTextsOf(const OperationEvent& event, const MessageCatalogue& catalogue,
                                    std::int32_t languageIndex) {
  return std::visit(Texts(event.port, catalogue, languageIndex), event.what);
}

void PanelTexts::OnEvent(const OperationEvent& event) {
  // Panels the event does not name keep their text. A change of language affects only later
  // events; stored texts are not translated again.
  for (PanelText& text : PanelTextsOf(event, catalogue_, languageIndex_))
    texts_[text.panel] = std::move(text.bytes);
}

std::string PanelTexts::Text(InfoPanel panel) const {
  const auto text = texts_.find(panel);
  return text == texts_.end() ? std::string() : text->second;
}

}  // namespace korvel

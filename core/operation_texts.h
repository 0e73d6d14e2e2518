// What an operation's events say in the catalogue's words: the texts the main window puts on
// its four panels, which korvel-cli prints too. Catalogue bytes in the language given, the
// module's own bytes as it sent them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/operation_events.h"

namespace korvel {

// The four panels that show messages and what was read from the module.
enum class InfoPanel { Message, Serial, Version, Customer };

struct PanelText {
  InfoPanel panel;
  std::string bytes;
};

// What follows a scan's outcome message (rows 19 and 20): the module's port, " : #3)"; a
// device no COM number maps (korvel-cli --device) is named by itself, never as "#0".
std::string ScanPortSuffix(std::int32_t port, const std::string& device);

// The texts `event` puts on the panels, in the order they are written (none for most).
std::vector<PanelText> PanelTextsOf(const OperationEvent& event, const MessageCatalogue& catalogue,
                                    std::int32_t languageIndex);

// The texts of the panels as the events have left them, each in the language current when it
// was said (`languageIndex` is read at every event).
class PanelTexts final : public OperationObserver {
 public:
  PanelTexts(const MessageCatalogue& catalogue, const std::int32_t& languageIndex)
      : catalogue_(catalogue), languageIndex_(languageIndex) {}

  void OnEvent(const OperationEvent& event) override;
  // What a panel shows now, "" before anything was said there.
  std::string Text(InfoPanel panel) const;

 private:
  const MessageCatalogue& catalogue_;
  const std::int32_t& languageIndex_;
  std::map<InfoPanel, std::string> texts_;
};

}  // namespace korvel

#include "cli/cli_view.h"

namespace korvel::cli {

void CliView::ShowText(InfoPanel panel, const std::string& bytes) {
  texts_[panel] = bytes;
  // The card loop shows a card only while the flash is on.
  if (panel == InfoPanel::Message && flashing_ && onCard)
    onCard(bytes);
}

void CliView::ProcessMessages() {
  if (onPump)
    onPump();
}

std::string CliView::Text(InfoPanel panel) const {
  const auto text = texts_.find(panel);
  return text == texts_.end() ? std::string() : text->second;
}

}  // namespace korvel::cli

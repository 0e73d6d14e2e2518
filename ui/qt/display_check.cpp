#include "ui/qt/display_check.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace korvel {
namespace {

// Qt's handler is a plain function: the guard in force is found through this.
DisplayCheck*& Current() {
  static DisplayCheck* current = nullptr;
  return current;
}

std::string FirstLine(const std::string& text) {
  const std::string line = text.substr(0, text.find('\n'));
  const auto end = line.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

DisplayCheck::DisplayCheck() {
  Current() = this;
  previous_ = qInstallMessageHandler(&DisplayCheck::Handle);
}

DisplayCheck::~DisplayCheck() {
  qInstallMessageHandler(previous_);
  Current() = nullptr;
  for (const Held& message : held_) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    const QString text = QString::fromStdString(message.text);
    if (previous_ != nullptr)
      previous_(message.type, context, text);
    else
      qt_message_output(message.type, context, text);
  }
}

std::string DisplayCheck::NoDisplayLine(const std::vector<Held>& held, const std::string& fatal,
                                        const char* displayVariable) {
  // The platform plugin's own reason ("could not connect to display :7") says most;
  // the plugin loader's summary comes next, Qt's fatal text last.
  std::string reason;
  for (const Held& message : held) {
    if (message.category.rfind("qt.qpa.", 0) == 0 && message.category != "qt.qpa.plugin") {
      reason = FirstLine(message.text);
      break;
    }
  }
  for (const Held& message : held) {
    if (reason.empty() && message.category == "qt.qpa.plugin")
      reason = FirstLine(message.text);
  }
  if (reason.empty())
    reason = FirstLine(fatal);
  if (EndsWith(reason, "display") && (displayVariable == nullptr || *displayVariable == '\0'))
    reason += " (DISPLAY is not set)";
  return "korvel-tools: no display: " + reason;
}

void DisplayCheck::Handle(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  DisplayCheck* check = Current();
  if (check == nullptr)
    return;
  const std::string category = context.category != nullptr ? context.category : "";
  if (type != QtFatalMsg) {
    check->held_.push_back({type, category, message.toStdString()});
    return;
  }
  const std::string line =
      NoDisplayLine(check->held_, message.toStdString(), std::getenv("DISPLAY"));
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  // Qt aborts once this handler returns; nothing has been saved or opened yet.
  std::_Exit(1);
}

}  // namespace korvel

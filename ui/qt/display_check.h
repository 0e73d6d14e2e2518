// Start-up without a usable display: Qt would abort the process inside the
// application object's constructor. While this guard lives, Qt's messages are held
// back; a fatal one ends the program with one line and exit status 1 instead.
#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

namespace korvel {

class DisplayCheck {
 public:
  struct Held {
    QtMsgType type;
    std::string category;
    std::string text;
  };

  DisplayCheck();
  // Passes the messages held back to the handler that was there before.
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;

  // The line printed when no display can be used, e.g.
  // "korvel-tools: no display: could not connect to display :7".
  static std::string NoDisplayLine(const std::vector<Held>& held, const std::string& fatal,
                                   const char* displayVariable);

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

  QtMessageHandler previous_;
  std::vector<Held> held_;
};

}  // namespace korvel

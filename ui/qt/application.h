// The application object and the entry routine: title, main window, message loop,
// and the error display for whatever escapes a handler or the start-up.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

#include "core/error_display.h"
#include "core/program.h"
#include "core/rack_look.h"

namespace korvel {

class TfrmModule;
class RackWindow;

class KorvelApplication : public QApplication {
  Q_OBJECT

 public:
  KorvelApplication(int& argc, char** argv);

  // Caption of the error display.
  std::string Title;

  // Every event passes here: an exception a handler lets out stops at this point,
  // is shown, and the loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;
  // The error display: a critical message box with one OK button; returns when
  // the user has closed it.
  void ShowException(const std::string& message);
};

// What the journal calls this face.
inline constexpr char kFaceName[] = "window";

// `parts` as this window builds its program from them: named as the face it is.
ProgramParts WindowParts(ProgramParts parts);

// The entry routine: builds the program-wide objects (before the application
// object), runs the window until it is closed, and gives 0. Arguments after the
// program name are ignored. Without a usable display it prints one line and
// ends the process with status 1.
// `started`, when given, runs once the window is shown, before the loop.
int RunApplication(int argc, char** argv, ProgramParts parts = {},
                   const std::function<void(TfrmModule&)>& started = {});

// The same entry routine with the rack window (korvel-tools --rack) in place of the main one.
int RunRackApplication(int argc, char** argv, ProgramParts parts = {},
                       const std::function<void(RackWindow&)>& started = {});

}  // namespace korvel

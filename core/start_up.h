// The entry routine's order, whatever toolkit draws the window: the program-wide objects
// first, then the application object, the main window created and shown, its message
// loop, and every error that escapes shown by the application's error display.
#pragma once

#include <memory>
#include <string>

#include "core/program.h"

namespace korvel {

// What an error that is no std::exception says.
inline constexpr char kUnknownError[] = "Unexpected error";

// What the entry routine needs of a toolkit's application object.
class WindowApplication {
 public:
  virtual ~WindowApplication() = default;
  // The error display, captioned with the application title; returns once it is closed.
  virtual void ShowException(const std::string& message) = 0;
  // Creates the main window (FormCreate), shows it (FormShow first) and dispatches
  // messages until it has been closed.
  virtual void Run(Program& program) = 0;
};

// `parts` as the face called `face` builds its program from them: the journal names it so.
ProgramParts FaceParts(ProgramParts parts, const char* face);

// The program-wide objects, built before the application object: the program named as
// `face`, or what stopped it.
struct ProgramStart {
  std::unique_ptr<Program> program;
  std::string error;
};
ProgramStart StartProgram(ProgramParts parts, const char* face);

// The rest of the entry routine: the start's error shown, or the window run with every
// error that escapes it shown. Gives 0, the exit status in every case.
int RunMainWindow(const ProgramStart& start, WindowApplication& application);

}  // namespace korvel

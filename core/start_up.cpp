/*
 * Turns whatever is thrown while the program is built or its window runs into a message for the
 * application's error display.
 */
#include "core/start_up.h"

#include <exception>
#include <utility>

namespace korvel {

ProgramParts FaceParts(ProgramParts parts, const char* face) {
  parts.face = face;
  return parts;
}

ProgramStart StartProgram(ProgramParts parts, const char* face) {
  ProgramStart start;
  try {
    // A throwing constructor leaves program null, which is how RunMainWindow recognises a failed
    // start, even if the error text is empty.
    start.program = std::make_unique<Program>(FaceParts(std::move(parts), face));
  } catch (const std::exception& error) {
    start.error = error.what();
  } catch (...) {
    start.error = kUnknownError;
  }
  return start;
}

int RunMainWindow(const ProgramStart& start, WindowApplication& application) {
  if (!start.program) {
    application.ShowException(start.error);
    return 0;
  }
  try {
    application.Run(*start.program);
  } catch (const std::exception& error) {
    application.ShowException(error.what());
  } catch (...) {
    application.ShowException(kUnknownError);
  }
  return 0;
}

}  // namespace korvel

#include "core/start_up.h"

#include <exception>
#include <utility>

namespace korvel {

ProgramStart StartProgram(ProgramParts parts, const char* face) {
  ProgramStart start;
  parts.face = face;
  try {
    start.program = std::make_unique<Program>(std::move(parts));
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

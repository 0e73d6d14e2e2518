// KORVEL V5 Tools: the main window, or with --rack the rack window. Any other argument is
// ignored; the Qt platform comes from QT_QPA_PLATFORM.
#include <cstring>

#include "platform/fds/standard_fds.h"
#include "ui/qt/application.h"

int main(int argc, char** argv) {
  // Before anything is opened: a port must never land on a closed standard descriptor.
  if (!korvel::EnsureStandardDescriptors())
    return 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rack") == 0)
      return korvel::RunRackApplication(argc, argv);
  }
  return korvel::RunApplication(argc, argv);
}

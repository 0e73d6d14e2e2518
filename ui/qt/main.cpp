// KORVEL V5 Tools. Takes no arguments; the Qt platform comes from QT_QPA_PLATFORM.
#include "platform/fds/standard_fds.h"
#include "ui/qt/application.h"

int main(int argc, char** argv) {
  // Before anything is opened: a port must never land on a closed standard descriptor.
  if (!korvel::EnsureStandardDescriptors())
    return 1;
  return korvel::RunApplication(argc, argv);
}

// KORVEL V5 Tools. Takes no arguments; the Qt platform comes from QT_QPA_PLATFORM.
#include "ui/application.h"

int main(int argc, char** argv) {
  return korvel::RunApplication(argc, argv);
}

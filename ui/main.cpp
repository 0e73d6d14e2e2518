// KORVEL V5 Tools. Takes no arguments of its own; Qt's options (-platform and the
// like) are still honoured by Qt.
#include "ui/application.h"

int main(int argc, char** argv) {
  return korvel::RunApplication(argc, argv);
}

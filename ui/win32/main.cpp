// KORVEL V5 Tools for Windows. Takes no arguments; any given are ignored.
#include <windows.h>

#include "ui/win32/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  return korvel::win32::RunApplication(showCommand);
}

#include "tests/support/system_settings.h"

#include <windows.h>

namespace korvel::test {

namespace {

// The key below `vordaPath` under `root` in `view`, and that folder when it is then empty;
// no harm when absent.
void DeleteSettingsKey(HKEY root, const char* vordaPath, REGSAM view) {
  HKEY vorda = nullptr;
  if (::RegOpenKeyExA(root, vordaPath, 0, KEY_ALL_ACCESS | view, &vorda) != ERROR_SUCCESS) {
    return;
  }
  ::RegDeleteTreeA(vorda, "KORVEL_Tools");
  ::RegCloseKey(vorda);
  ::RegDeleteKeyExA(root, vordaPath, view, 0);
}

}  // namespace

void ForgetSystemSettings() {
  // In the 32-bit view, as the tool opens them.
  DeleteSettingsKey(HKEY_CURRENT_USER, "Software\\VORDA", KEY_WOW64_32KEY);
  DeleteSettingsKey(HKEY_LOCAL_MACHINE, "Software\\VORDA", KEY_WOW64_32KEY);
  // The copy Windows kept for the 32-bit tool run without elevation.
  DeleteSettingsKey(HKEY_CURRENT_USER,
                    "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\VORDA",
                    KEY_WOW64_64KEY);
}

void UseStateFolder(const std::filesystem::path&) {}

}  // namespace korvel::test

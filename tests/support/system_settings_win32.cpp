#include "tests/support/system_settings.h"

#include <windows.h>

namespace korvel::test {

namespace {

// The key under `root` in the 32-bit view, as the tool opens it; no harm when absent.
void DeleteSettingsKey(HKEY root) {
  HKEY vorda = nullptr;
  if (::RegOpenKeyExA(root, "Software\\VORDA", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &vorda) !=
      ERROR_SUCCESS) {
    return;
  }
  ::RegDeleteTreeA(vorda, "KORVEL_Tools");
  ::RegCloseKey(vorda);
  ::RegDeleteKeyExA(root, "Software\\VORDA", KEY_WOW64_32KEY, 0);
}

}  // namespace

void ForgetSystemSettings() {
  DeleteSettingsKey(HKEY_CURRENT_USER);
  DeleteSettingsKey(HKEY_LOCAL_MACHINE);
}

void UseStateFolder(const std::filesystem::path&) {}

}  // namespace korvel::test

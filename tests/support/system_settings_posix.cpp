#include "tests/support/system_settings.h"

#include <cstdlib>

namespace korvel::test {

// Every test names its own registry file in a fresh folder: nothing is left to forget.
void ForgetSystemSettings() {}

void UseStateFolder(const std::filesystem::path& folder) {
  ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
}

}  // namespace korvel::test

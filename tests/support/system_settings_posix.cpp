#include "tests/support/system_settings.h"

namespace korvel::test {

// Every test names its own registry file in a fresh folder: nothing is left to forget.
void ForgetSystemSettings() {}

}  // namespace korvel::test

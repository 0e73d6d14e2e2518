// Settings the platform keeps outside a test's own registry file: the Windows registry.
#pragma once

namespace korvel::test {

// Removes the settings key under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of the system
// registry, and the user's VirtualStore copy of the machine's, so a test starts from a first
// run. Nothing to do where the registry is a file in the test's own folder.
void ForgetSystemSettings();

}  // namespace korvel::test

// Settings the platform keeps outside a test's own registry file: the Windows registry.
#pragma once

#include <filesystem>

namespace korvel::test {

// Removes the settings key under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of the system
// registry, and the user's VirtualStore copy of the machine's, so a test starts from a first
// run. Nothing to do where the registry is a file in the test's own folder.
void ForgetSystemSettings();

// Points the user's state folder (XDG_STATE_HOME, where the journal lives) at `folder`, so no
// test writes the user's own journal. Windows names that folder itself: nothing to do there,
// where a test names the journal's folder in the program's parts.
void UseStateFolder(const std::filesystem::path& folder);

}  // namespace korvel::test

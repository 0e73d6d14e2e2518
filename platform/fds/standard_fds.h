// Descriptors 0, 1 and 2 as a program needs them before it opens anything.
#pragma once

namespace korvel {

// Opens /dev/null on each of descriptors 0-2 that is closed. A program started with one of
// them closed would otherwise get it back from its next open: a serial port opened as
// descriptor 1 would receive everything the program prints. False when one stays closed.
bool EnsureStandardDescriptors();

}  // namespace korvel

// Descriptors 0, 1 and 2 as a program needs them before it opens anything.
#pragma once

namespace korvel {

// Opens /dev/null on each of descriptors 0-2 that is closed. A program started with one of
// them closed would otherwise get it back from its next open: a serial port opened as
// descriptor 1 would receive everything the program prints. It is opened for reading only,
// so that a write there still fails as on the closed descriptor (EBADF): what the program
// prints to a closed output reaches nobody, and is not taken for written. False when one
// stays closed.
bool EnsureStandardDescriptors();

}  // namespace korvel

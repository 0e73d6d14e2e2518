// Property checks behind the fuzz targets. Each takes one input as libFuzzer
// hands it over and gives a description of the first broken property, or
// nothing when all hold. The libFuzzer entry points abort on a description; the
// corpus test replays the committed inputs through the same checks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvel::fuzz {

using Input = std::span<const std::uint8_t>;

// First byte picks the reply lead (module or reader), the rest is fed to the
// receive step one byte at a time.
std::optional<std::string> CheckReceiveStep(Input input);

// First byte picks the transaction (a module's "S01" or the reader's "A00F"), the rest is
// what the line brought: the listener counts every byte, calls a frame the echo only when the
// frame sent is there, and agrees with the receiver on the frame that ends the transaction.
std::optional<std::string> CheckLineHeard(Input input);

// Parses the input as a .reg file; a document that parses must come back
// equivalent from its own serialized text, and that text must be stable.
std::optional<std::string> CheckRegFileRoundTrip(Input input);

// Bytes 0-1 and 2-3 are a signed start and length (big-endian), the rest a
// reply: the cut keeps to its definition, also for the fields of every frame
// those bytes complete on the line.
std::optional<std::string> CheckFieldCut(Input input);

// One journal line: read whole, member by member and item by item, the readings agree; as
// korvel-cli prints it, it holds no C1 character and no byte that is no UTF-8, and reads as
// before where it was UTF-8; its texts written again read back the same.
std::optional<std::string> CheckJournalLine(Input input);

// The first byte picks a reader of what the system says of a serial device (0: a Windows
// hardware id, 1: a sysfs attribute, 2: /proc/locks), the rest is its text: each keeps to its
// definition (four lower-case hex digits, a bounded first line, pids the text holds).
std::optional<std::string> CheckDeviceText(Input input);

// Byte 0 says how many of the next bytes (0-7) give the sizes of the pieces the rest is fed
// in, as a device server's stream: the decoder's hold stays within its bound, the pieces
// decode as the whole does, what comes out never outgrows what went in, and the same bytes
// escaped come back as line bytes unchanged.
std::optional<std::string> CheckRfc2217Decoder(Input input);

// What a libFuzzer entry gives back: 0, or the process aborts with `target`
// and the problem on stderr, so the fuzzer keeps the input as a crash.
int ReportOrAbort(const char* target, const std::optional<std::string>& problem);

}  // namespace korvel::fuzz

// The waits of ports behind a serial device server, with the reason for each.
#pragma once

#include <chrono>

namespace korvel::timing {

// A server that has not taken the connection by then is not there: a port is never a hang.
// The lookup of its name counts in it, and a name with several addresses shares it among them.
inline constexpr std::chrono::milliseconds kConnectLimit{1000};
// A connected RFC 2217 server answers the opening and each COM port command within a round
// trip; one silent this long is not a COM port server (or has stopped).
inline constexpr std::chrono::milliseconds kServerAnswerLimit{1000};
// Until a purge's acknowledgement the line's bytes are dropped, but no longer than this: a
// server that does not answer purges must not silence the line.
inline constexpr std::chrono::milliseconds kPurgeAnswerLimit{100};
// A raw TCP server busy with another client says so and closes at once; one that keeps the
// connection this long has taken us. Every raw open waits it out, as nothing is asked.
inline constexpr std::chrono::milliseconds kRawRefusalWait{50};

// A wait on a server (its name, its connection, its answers, a byte of its line) looks for a
// stop this often, so Ctrl-C ends it well within 100 ms.
inline constexpr std::chrono::milliseconds kStopLook{20};

}  // namespace korvel::timing

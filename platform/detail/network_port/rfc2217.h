// The Telnet side of a serial device server (RFC 854/856 with the COM port control option of
// RFC 2217), as pure byte work: what the client sends, and what it makes of the server's bytes.
// The socket and the waiting belong to the network port; nothing here does I/O.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/line_setting.h"

namespace korvel::rfc2217 {

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPortOption = 44;

// COM port commands as the client sends them; the server answers each with the same number
// plus kServerOffset.
enum class Command : std::uint8_t {
  SetBaudRate = 1,
  SetDataSize = 2,
  SetParity = 3,
  SetStopSize = 4,
  PurgeData = 12,
};
inline constexpr std::uint8_t kServerOffset = 100;
// PURGE-DATA's value that clears the server's receive and transmit buffers together.
inline constexpr std::uint8_t kPurgeBoth = 3;
// The most of one subnegotiation the decoder keeps: the longest answer the client waits for
// (the option, the command and a 4-byte baud rate) many times over. A longer block carries
// nothing the client asked for; it is dropped, so no server can make the decoder grow.
inline constexpr std::size_t kSubnegotiationLimit = 64;

// The client's opening: it will send COM port commands, and both directions carry 8-bit data.
std::vector<std::uint8_t> Opening();

// `data` with every 0xFF doubled, as Telnet carries it.
std::vector<std::uint8_t> Escape(std::span<const std::uint8_t> data);

// IAC SB COM-PORT-OPTION command value IAC SE, the value escaped.
std::vector<std::uint8_t> ComPortCommand(Command command, std::span<const std::uint8_t> value);

// SET-BAUDRATE, SET-DATASIZE, SET-PARITY and SET-STOPSIZE for `setting`, in that order.
std::vector<std::uint8_t> LineSettingCommands(const LineSetting& setting);
// The four commands of LineSettingCommands, in their order.
inline constexpr std::array<Command, 4> kLineSettingCommands = {
    Command::SetBaudRate, Command::SetDataSize, Command::SetParity, Command::SetStopSize};

// The server's acknowledgement of one COM port command, with the value it reports.
struct Acknowledgement {
  Command command;
  std::vector<std::uint8_t> value;
  bool operator==(const Acknowledgement&) const = default;
};

// What is wrong with `ack` as the answer to `command` of LineSettingCommands(setting): the
// server reports another value than the one asked for ("baud rate 4800, not 9600"), so its
// line does not run at `setting`. Nothing when it agrees.
std::optional<std::string> Disagreement(const LineSetting& setting, Command command,
                                        const std::vector<std::uint8_t>& ack);

// What a run of the server's bytes held.
struct Decoded {
  std::vector<std::uint8_t> data;     // the serial line's bytes, unescaped
  std::vector<std::uint8_t> answer;   // what the client must send back (option replies)
  std::vector<Acknowledgement> acks;  // COM port answers; notifications are left out
};

// Reads the server's stream in pieces of any size; a command cut between two pieces is
// completed by the next. Options other than binary, suppress-go-ahead and the COM port
// option are refused; an option already agreed is not answered again, so two peers never
// loop. A subnegotiation is kept up to kSubnegotiationLimit bytes: a longer one is dropped
// whole at its end, and one that never ends is left at the next IAC SB, so the decoder's
// memory is the same whatever the server sends.
class Decoder {
 public:
  Decoder();
  void Feed(std::span<const std::uint8_t> bytes, Decoded& out);
  // The bytes of the subnegotiation under way it keeps now (at most kSubnegotiationLimit).
  std::size_t held() const { return subSize_; }

 private:
  enum class State : std::uint8_t { Data, Iac, Option, Sub, SubIac };
  void Step(std::uint8_t byte, Decoded& out);
  void AfterIac(std::uint8_t byte, Decoded& out);
  void Negotiate(std::uint8_t verb, std::uint8_t option, Decoded& out);
  void BeginSub();
  void KeepSub(std::uint8_t byte);
  void EndSub(Decoded& out);

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::array<std::uint8_t, kSubnegotiationLimit> sub_{};
  std::size_t subSize_ = 0;
  bool subTooLong_ = false;  // the block passed the limit: it is dropped at its end
  // What the client has said of each option so far, so that it never says it twice.
  std::bitset<256> weWill_;
  std::bitset<256> weWont_;
  std::bitset<256> weDo_;
  std::bitset<256> weDont_;
};

}  // namespace korvel::rfc2217

/*
 * Speaks Telnet with the RFC 2217 serial port option: builds the bytes that set up a remote port
 * and takes apart the bytes that come back. Outgoing settings pass through LineSettingCommands,
 * ComPortCommand and Escape. Incoming bytes go through Decoder::Feed one at a time, and a state
 * machine sorts them into line data, negotiation answers to send back and acknowledgements. The
 * state lives in the Decoder between calls, so a sequence may be split at any byte. Each
 * connection needs its own Decoder, which takes Opening() as already sent.
 */
#include "platform/rfc2217.h"

#include <array>

namespace korvel::rfc2217 {

namespace {

bool WeOffer(std::uint8_t option) {
  return option == kBinary || option == kComPortOption;
}

// Wider than WeOffer by one option: a WILL for suppress-go-ahead is accepted with DO, while a DO
// for it is refused with WONT.
bool TheyMayOffer(std::uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

bool IsAcknowledged(std::uint8_t command) {
  switch (static_cast<Command>(command)) {
    case Command::SetBaudRate:
    case Command::SetDataSize:
    case Command::SetParity:
    case Command::SetStopSize:
    case Command::PurgeData:
      return true;
  }
  // Reached for numbers that are no listed command, since the byte comes from the far end and may
  // be anything.
  return false;
}

std::uint8_t ParityCode(Parity parity) {
  switch (parity) {
    case Parity::None:
      return 1;
    case Parity::Odd:
      return 2;
    case Parity::Even:
      return 3;
    case Parity::Mark:
      return 4;
    case Parity::Space:
      return 5;
  }
  return 1;
}

// The codes do not follow the length of the stop bits: one and a half is 3, after two.
std::uint8_t StopCode(StopBits stop) {
  switch (stop) {
    case StopBits::One:
      return 1;
    case StopBits::Two:
      return 2;
    case StopBits::OnePointFive:
      return 3;
  }
  return 1;
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

// The Decoder's constructor must record the same three requests. An option added only here would
// have its confirmation taken for a new request and answered once more.
std::vector<std::uint8_t> Opening() {
  return {kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPortOption};
}

std::vector<std::uint8_t> Escape(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> escaped;
  escaped.reserve(data.size());
  for (const std::uint8_t byte : data) {
    escaped.push_back(byte);
    // A single IAC would start a command, so it is sent twice: 01 IAC 02 becomes 01 IAC IAC 02.
    if (byte == kIac) {
      escaped.push_back(kIac);
    }
  }
  return escaped;
}

std::vector<std::uint8_t> ComPortCommand(Command command, std::span<const std::uint8_t> value) {
  std::vector<std::uint8_t> bytes = {kIac, kSb, kComPortOption, static_cast<std::uint8_t>(command)};
  // Only the value is escaped. The IACs of the frame must stay single, or the far end would not
  // see where the block starts and ends.
  Append(bytes, Escape(value));
  bytes.push_back(kIac);
  bytes.push_back(kSe);
  return bytes;
}

std::vector<std::uint8_t> LineSettingCommands(const LineSetting& setting) {
  // Most significant byte first: 9600 is 0x2580 and goes out as 00 00 25 80.
  const std::array<std::uint8_t, 4> baud = {
      static_cast<std::uint8_t>(setting.baud >> 24), static_cast<std::uint8_t>(setting.baud >> 16),
      static_cast<std::uint8_t>(setting.baud >> 8), static_cast<std::uint8_t>(setting.baud)};
  const std::array<std::uint8_t, 1> data = {static_cast<std::uint8_t>(setting.dataBits)};
  const std::array<std::uint8_t, 1> parity = {ParityCode(setting.parity)};
  const std::array<std::uint8_t, 1> stop = {StopCode(setting.stopBits)};
  std::vector<std::uint8_t> bytes = ComPortCommand(Command::SetBaudRate, baud);
  Append(bytes, ComPortCommand(Command::SetDataSize, data));
  Append(bytes, ComPortCommand(Command::SetParity, parity));
  Append(bytes, ComPortCommand(Command::SetStopSize, stop));
  return bytes;
}

Decoder::Decoder() {
  // What Opening() said.
  weWill_.set(kBinary);
  weWill_.set(kComPortOption);
  weDo_.set(kBinary);
}

// Appends to `out` and clears nothing in it, so results of several calls can be gathered in one
// Decoded.
void Decoder::Feed(std::span<const std::uint8_t> bytes, Decoded& out) {
  for (const std::uint8_t byte : bytes) {
    Step(byte, out);
  }
}

void Decoder::Step(std::uint8_t byte, Decoded& out) {
  switch (state_) {
    case State::Data:
      if (byte == kIac) {
        state_ = State::Iac;
      } else {
        out.data.push_back(byte);
      }
      return;
    case State::Iac:
      AfterIac(byte, out);
      return;
    case State::Option:
      Negotiate(verb_, byte, out);
      state_ = State::Data;
      return;
    case State::Sub:
      if (byte == kIac) {
        state_ = State::SubIac;
      } else {
        sub_.push_back(byte);
      }
      return;
    case State::SubIac:
      if (byte == kIac) {
        // A doubled IAC inside the block stands for one byte of its content, the reverse of
        // Escape.
        sub_.push_back(byte);
      } else if (byte == kSe) {
        EndSub(out);
      }
      // A stray command inside the block carries nothing.
      state_ = byte == kSe ? State::Data : State::Sub;
      return;
  }
}

void Decoder::AfterIac(std::uint8_t byte, Decoded& out) {
  // Data is the state to return to unless a verb or the start of a block sets another below.
  state_ = State::Data;
  if (byte == kIac) {
    out.data.push_back(byte);
  } else if (byte >= kWill && byte <= kDont) {
    // The range test works because Telnet numbers WILL, WONT, DO and DONT in a row. The verb is
    // kept because its option byte may only come with a later Feed.
    verb_ = byte;
    state_ = State::Option;
  } else if (byte == kSb) {
    // EndSub leaves the old block in place, so it is emptied here before the next one.
    sub_.clear();
    state_ = State::Sub;
  }
  // Anything else (NOP, GA and the like) carries nothing for a serial line.
}

// Answers only what changes the recorded state; if both ends confirmed every confirmation, they
// would never stop. A first DO for an option not offered gets WONT, a second one gets silence.
void Decoder::Negotiate(std::uint8_t verb, std::uint8_t option, Decoded& out) {
  const auto say = [&out, option](std::uint8_t answer) {
    out.answer.insert(out.answer.end(), {kIac, answer, option});
  };
  if (verb == kDo && WeOffer(option) && !weWill_.test(option)) {
    weWill_.set(option);
    say(kWill);
  } else if (verb == kDo && !WeOffer(option) && !weWont_.test(option)) {
    weWont_.set(option);
    say(kWont);
  } else if (verb == kDont && weWill_.test(option)) {
    // An offered option can be agreed again later, as the first branch looks at weWill_ and not at
    // weWont_.
    weWill_.reset(option);
    weWont_.set(option);
    say(kWont);
  } else if (verb == kWill && TheyMayOffer(option) && !weDo_.test(option)) {
    weDo_.set(option);
    say(kDo);
  } else if (verb == kWill && !TheyMayOffer(option) && !weDont_.test(option)) {
    weDont_.set(option);
    say(kDont);
  } else if (verb == kWont && weDo_.test(option)) {
    weDo_.reset(option);
    weDont_.set(option);
    say(kDont);
  }
}

void Decoder::EndSub(Decoded& out) {
  // Notifications (line and modem state) and answers to commands never sent are dropped.
  if (sub_.size() < 2 || sub_[0] != kComPortOption || sub_[1] < kServerOffset) {
    return;
  }
  // An answer carries the command's number plus kServerOffset. The check above keeps this
  // subtraction from wrapping below zero.
  const auto command = static_cast<std::uint8_t>(sub_[1] - kServerOffset);
  if (!IsAcknowledged(command)) {
    return;
  }
  // A block of just two bytes gives an empty value, so the length must be checked before the value
  // is used.
  out.acks.push_back(Acknowledgement{.command = static_cast<Command>(command),
                                     .value = {sub_.begin() + 2, sub_.end()}});
}

}  // namespace korvel::rfc2217

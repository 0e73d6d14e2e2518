/*
 * Builds the Telnet bytes that set up a device server's line, and decodes what the server sends
 * back. Line setting commands carry the value ValueOf encodes, and Disagreement encodes the same
 * setting again to compare it with the acknowledgement. Incoming bytes go through Decoder::Step,
 * whose state lasts from one Feed to the next, and come out as line data, acknowledgements and
 * negotiation answers that the caller has to send. The decoder starts as if Opening() had been
 * sent, so the two must change together.
 */
#include "platform/detail/network_port/rfc2217.h"

#include <array>

namespace korvel::rfc2217 {

namespace {

bool WeOffer(std::uint8_t option) {
  return option == kBinary || option == kComPortOption;
}

// Wider than WeOffer by suppress-go-ahead: a server may do that itself, but its request that we do
// it is answered with WONT.
bool TheyMayOffer(std::uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

// A byte that is none of these commands falls past the switch to false, so EndSub passes on only
// listed ones.
bool IsAcknowledged(std::uint8_t command) {
  switch (static_cast<Command>(command)) {
    case Command::SetBaudRate:
    case Command::SetDataSize:
    case Command::SetParity:
    case Command::SetStopSize:
    case Command::PurgeData:
      return true;
  }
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

// The codes do not follow size: 1.5 stop bits is 3, after two. ValueText's kStops is indexed by
// the same codes.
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

// The value the client sends with `command` for `setting`.
std::vector<std::uint8_t> ValueOf(Command command, const LineSetting& setting) {
  switch (command) {
    case Command::SetBaudRate:
      // Most significant byte first, in four bytes whatever the rate: 19200 is 0x4B00 and gives 0,
      // 0, 75, 0.
      return {static_cast<std::uint8_t>(setting.baud >> 24),
              static_cast<std::uint8_t>(setting.baud >> 16),
              static_cast<std::uint8_t>(setting.baud >> 8),
              static_cast<std::uint8_t>(setting.baud)};
    case Command::SetDataSize:
      return {static_cast<std::uint8_t>(setting.dataBits)};
    case Command::SetParity:
      return {ParityCode(setting.parity)};
    case Command::SetStopSize:
      return {StopCode(setting.stopBits)};
    case Command::PurgeData:
      break;
  }
  return {kPurgeBoth};
}

const char* NameOf(Command command) {
  switch (command) {
    case Command::SetBaudRate:
      return "baud rate";
    case Command::SetDataSize:
      return "data bits";
    case Command::SetParity:
      return "parity";
    case Command::SetStopSize:
      return "stop bits";
    case Command::PurgeData:
      break;
  }
  return "purge";
}

// A value as the line setting's text says it: "19200", "8", "even", "1.5".
std::string ValueText(Command command, const std::vector<std::uint8_t>& value) {
  const std::size_t size = command == Command::SetBaudRate ? 4 : 1;
  // Has to come before value[0] is read, since an acknowledgement may carry no value; that one
  // reads "as a 0-byte value".
  if (value.size() != size) {
    return "as a " + std::to_string(value.size()) + "-byte value";
  }
  static constexpr std::array<const char*, 5> kParities = {"none", "odd", "even", "mark", "space"};
  static constexpr std::array<const char*, 3> kStops = {"1", "2", "1.5"};
  const std::size_t code = value[0];
  if (command == Command::SetBaudRate) {
    const std::uint32_t baud = (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                               (std::uint32_t{value[2]} << 8) | value[3];
    return std::to_string(baud);
  }
  // Codes start at 1 and the table at 0, so even, code 3, is entry 2. A code outside the table is
  // shown as its number.
  if (command == Command::SetParity && code >= 1 && code <= kParities.size()) {
    return kParities[code - 1];
  }
  if (command == Command::SetStopSize && code >= 1 && code <= kStops.size()) {
    return kStops[code - 1];
  }
  return std::to_string(code);
}

}  // namespace

std::vector<std::uint8_t> Opening() {
  return {kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPortOption};
}

std::vector<std::uint8_t> Escape(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> escaped;
  escaped.reserve(data.size());
  for (const std::uint8_t byte : data) {
    escaped.push_back(byte);
    if (byte == kIac) {
      escaped.push_back(kIac);
    }
  }
  return escaped;
}

std::vector<std::uint8_t> ComPortCommand(Command command, std::span<const std::uint8_t> value) {
  std::vector<std::uint8_t> bytes = {kIac, kSb, kComPortOption, static_cast<std::uint8_t>(command)};
  // Only the value is escaped; the framing IACs must stay single. A baud rate of 65280 has the
  // bytes 0, 0, 255, 0 and goes out as 0, 0, 255, 255, 0, or the server would read the 255 as the
  // start of a command.
  Append(bytes, Escape(value));
  bytes.push_back(kIac);
  bytes.push_back(kSe);
  return bytes;
}

std::vector<std::uint8_t> LineSettingCommands(const LineSetting& setting) {
  std::vector<std::uint8_t> bytes;
  for (const Command command : kLineSettingCommands) {
    Append(bytes, ComPortCommand(command, ValueOf(command, setting)));
  }
  return bytes;
}

std::optional<std::string> Disagreement(const LineSetting& setting, Command command,
                                        const std::vector<std::uint8_t>& ack) {
  const std::vector<std::uint8_t> asked = ValueOf(command, setting);
  if (ack == asked) {
    return std::nullopt;
  }
  return std::string(NameOf(command)) + " " + ValueText(command, ack) + ", not " +
         ValueText(command, asked);
}

Decoder::Decoder() {
  // What Opening() said.
  weWill_.set(kBinary);
  weWill_.set(kComPortOption);
  weDo_.set(kBinary);
}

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
        KeepSub(byte);
      }
      return;
    case State::SubIac:
      // Back inside the block unless SE follows: a doubled IAC then keeps one byte, and an unknown
      // command is skipped without ending the block.
      state_ = State::Sub;
      if (byte == kIac) {
        KeepSub(byte);
      } else if (byte == kSe) {
        EndSub(out);
        state_ = State::Data;
      } else if (byte == kSb) {
        BeginSub();  // the block before lost its end: the new one is read
      }
      // Any other command inside the block carries nothing.
      return;
  }
}

void Decoder::AfterIac(std::uint8_t byte, Decoded& out) {
  // The default, replaced below when a verb still needs its option byte or a block begins. The
  // range test relies on WILL, WONT, DO and DONT having consecutive codes, 251 to 254.
  state_ = State::Data;
  if (byte == kIac) {
    out.data.push_back(byte);
  } else if (byte >= kWill && byte <= kDont) {
    verb_ = byte;
    state_ = State::Option;
  } else if (byte == kSb) {
    BeginSub();
  }
  // Anything else (NOP, GA and the like) carries nothing for a serial line.
}

// Answers only what changes a remembered state, so the two ends cannot keep answering each other.
// After Opening(), a server's DO for binary finds weWill_ set and gets no reply; a DO for an
// option we do not offer gets one WONT, and its repeats get none.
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

void Decoder::BeginSub() {
  subSize_ = 0;
  subTooLong_ = false;
  state_ = State::Sub;
}

void Decoder::KeepSub(std::uint8_t byte) {
  if (subSize_ < sub_.size()) {
    sub_[subSize_++] = byte;
  } else {
    // Makes EndSub drop the whole block, so a value cut short is not taken for an acknowledgement.
    subTooLong_ = true;
  }
}

void Decoder::EndSub(Decoded& out) {
  const std::span<const std::uint8_t> sub(sub_.data(), subSize_);
  const bool tooLong = subTooLong_;
  subSize_ = 0;
  subTooLong_ = false;
  // Notifications (line and modem state), answers to commands never sent and blocks too long
  // for any answer are dropped.
  if (tooLong || sub.size() < 2 || sub[0] != kComPortOption || sub[1] < kServerOffset) {
    return;
  }
  // The check above keeps this from going below zero. Taking the offset off gives the client's own
  // command code, so callers can match the acknowledgement to what they sent.
  const auto command = static_cast<std::uint8_t>(sub[1] - kServerOffset);
  if (!IsAcknowledged(command)) {
    return;
  }
  out.acks.push_back(Acknowledgement{.command = static_cast<Command>(command),
                                     .value = {sub.begin() + 2, sub.end()}});
}

}  // namespace korvel::rfc2217

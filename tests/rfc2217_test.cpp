// The Telnet codec of RFC 2217 ports as bytes: what goes to the server, and what the
// client makes of every kind of thing a server sends.
#include "platform/detail/network_port/rfc2217.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/network_port.h"

namespace korvel::rfc2217 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Telnet option codes for the negotiation cases. Both are options the client turns down: a
// server's WILL for either one is answered with DONT.
constexpr std::uint8_t kEcho = 1;
constexpr std::uint8_t kTerminalType = 24;

// One server stream with everything the decoder should make of it. All three outputs are compared
// in full, so an empty list is a check too: it says that nothing of that kind may come out.
struct DecodeCase {
  const char* name;
  Bytes from;  // what the server sent, fed in one piece and byte by byte
  Bytes data;
  Bytes answer;
  // In order of arrival, with doubled 0xFF bytes already folded: 00 01 FF FF 00 on the wire is
  // expected as the value 00 01 FF 00.
  std::vector<Acknowledgement> acks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase. Without it a failure would print the struct as raw bytes instead of the case's name.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

// A SET-BAUDRATE acknowledgement carrying `value`, then `after`.
Bytes Block(const Bytes& value, const Bytes& after) {
  // 101 is the server's form of SET-BAUDRATE: the client's command 1 plus 100. The value is copied
  // in without doubling, so a 0xFF in it would be read as the start of a Telnet command; the
  // callers pass only zeros.
  Bytes bytes = {kIac, kSb, kComPortOption, 101};
  bytes.insert(bytes.end(), value.begin(), value.end());
  bytes.insert(bytes.end(), {kIac, kSe});
  // Bytes behind the closing IAC SE show that the decoder has returned to plain data, whether it
  // kept the block or dropped it.
  bytes.insert(bytes.end(), after.begin(), after.end());
  return bytes;
}

class DecoderTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecoderTest, GivesTheLinesBytesTheAnswerAndTheAcknowledgements) {
  // Feeding byte by byte cuts the stream at every possible place, also between IAC and its command
  // and inside a block. The decoder must therefore carry its state from one Feed to the next and
  // end with the same result as for one piece.
  for (const bool bytewise : {false, true}) {
    // Both objects are new for each pass. The decoder remembers which options it has refused, so a
    // reused one would stay silent in the second pass and the expected answer would be missing.
    Decoder decoder;
    Decoded out;
    if (bytewise) {
      for (const std::uint8_t byte : GetParam().from) {
        // Feed adds to `out` and does not replace what is there, so after the loop it holds the
        // results of the whole stream.
        decoder.Feed(std::span(&byte, 1), out);
      }
    } else {
      decoder.Feed(GetParam().from, out);
    }
    EXPECT_EQ(out.data, GetParam().data) << (bytewise ? "byte by byte" : "in one piece");
    EXPECT_EQ(out.answer, GetParam().answer) << (bytewise ? "byte by byte" : "in one piece");
    EXPECT_EQ(out.acks, GetParam().acks) << (bytewise ? "byte by byte" : "in one piece");
  }
}

// In the greeting, seven requests get three answers. WILL SGA is accepted with DO, DO SGA is
// refused with WONT and WILL ECHO with DONT. DONT ECHO changes nothing, and the last three only
// agree to what Opening offered, so answering them could start a loop. For the bound, the option
// byte and the command byte count too: a value of kSubnegotiationLimit - 2 bytes fills the block
// exactly and is kept, while one of kSubnegotiationLimit bytes is two over and is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    ServerBytes, DecoderTest,
    testing::Values(
        DecodeCase{.name = "plain_data",
                   .from = {0x0F, 0x53, 0x0D},
                   .data = {0x0F, 0x53, 0x0D},
                   .answer = {},
                   .acks = {}},
        DecodeCase{.name = "doubled_ff_is_one_data_byte",
                   .from = {0x41, kIac, kIac, 0x42},
                   .data = {0x41, 0xFF, 0x42},
                   .answer = {},
                   .acks = {}},
        // What ser2net 4 sends on connecting, after the client's opening.
        DecodeCase{.name = "ser2net_greeting",
                   .from = {kIac, kWill, kSuppressGoAhead,
                            kIac, kDo,   kSuppressGoAhead,
                            kIac, kWill, kEcho,
                            kIac, kDont, kEcho,
                            kIac, kDo,   kBinary,
                            kIac, kWill, kBinary,
                            kIac, kDo,   kComPortOption},
                   .data = {},
                   .answer = {kIac, kDo, kSuppressGoAhead, kIac, kWont, kSuppressGoAhead, kIac,
                              kDont, kEcho},
                   .acks = {}},
        DecodeCase{.name = "unknown_options_refused_once",
                   .from = {kIac, kDo, kTerminalType, kIac, kDo, kTerminalType, kIac, kWill,
                            kTerminalType},
                   .data = {},
                   .answer = {kIac, kWont, kTerminalType, kIac, kDont, kTerminalType},
                   .acks = {}},
        DecodeCase{.name = "binary_withdrawn_is_confirmed",
                   .from = {kIac, kDont, kBinary, kIac, kWont, kBinary},
                   .data = {},
                   .answer = {kIac, kWont, kBinary, kIac, kDont, kBinary},
                   .acks = {}},
        DecodeCase{.name = "baud_acknowledged",
                   .from = {kIac, kSb, kComPortOption, 101, 0x00, 0x00, 0x25, 0x80, kIac, kSe},
                   .data = {},
                   .answer = {},
                   .acks = {{.command = Command::SetBaudRate, .value = {0x00, 0x00, 0x25, 0x80}}}},
        DecodeCase{
            .name = "ff_doubled_inside_an_acknowledgement",
            .from = {kIac, kSb, kComPortOption, 101, 0x00, 0x01, kIac, kIac, 0x00, kIac, kSe},
            .data = {},
            .answer = {},
            .acks = {{.command = Command::SetBaudRate, .value = {0x00, 0x01, 0xFF, 0x00}}}},
        DecodeCase{.name = "purge_acknowledged_between_data",
                   .from = {0x30, kIac, kSb, kComPortOption, 112, 3, kIac, kSe, 0x31},
                   .data = {0x30, 0x31},
                   .answer = {},
                   .acks = {{.command = Command::PurgeData, .value = {3}}}},
        DecodeCase{.name = "line_and_modem_notifications_ignored",
                   .from = {kIac, kSb, kComPortOption, 106, 0x60, kIac, kSe, 0x41, kIac, kSb,
                            kComPortOption, 107, 0x30, kIac, kSe},
                   .data = {0x41},
                   .answer = {},
                   .acks = {}},
        DecodeCase{.name = "signature_and_other_blocks_ignored",
                   .from = {kIac, kSb, kComPortOption, 100, 'x', kIac, kSe, kIac, kSb,
                            kTerminalType, 1, kIac, kSe},
                   .data = {},
                   .answer = {},
                   .acks = {}},
        DecodeCase{.name = "nop_and_go_ahead_carry_nothing",
                   .from = {0x41, kIac, 241, 0x42, kIac, 249},
                   .data = {0x41, 0x42},
                   .answer = {},
                   .acks = {}},
        // An acknowledgement padded past the bound is no answer the client waits for.
        DecodeCase{.name = "overlong_block_dropped_whole",
                   .from = Block(Bytes(kSubnegotiationLimit, 0x00), {0x41}),
                   .data = {0x41},
                   .answer = {},
                   .acks = {}},
        DecodeCase{.name = "block_at_the_bound_kept",
                   .from = Block(Bytes(kSubnegotiationLimit - 2, 0x00), {0x41}),
                   .data = {0x41},
                   .answer = {},
                   .acks = {{.command = Command::SetBaudRate,
                             .value = Bytes(kSubnegotiationLimit - 2, 0x00)}}},
        // A block that lost its end is left at the next one, which is read.
        DecodeCase{.name = "unclosed_block_left_at_the_next",
                   .from = {kIac, kSb, kComPortOption, 'x', 'y', kIac, kSb, kComPortOption, 112, 3,
                            kIac, kSe, 0x42},
                   .data = {0x42},
                   .answer = {},
                   .acks = {{.command = Command::PurgeData, .value = {3}}}}),
    [](const auto& info) { return info.param.name; });

// A server that opens a block and never ends it: the decoder keeps what it kept at the
// bound, however much comes, and gives nothing of it as the line's bytes.
TEST(DecoderBoundTest, AnEndlessBlockKeepsTheDecoderAtItsBound) {
  Decoder decoder;
  Decoded out;
  // Opens the block without IAC SE, so everything fed afterwards belongs to it.
  decoder.Feed(Bytes{kIac, kSb, kComPortOption}, out);
  // No byte of the filler is IAC, so nothing in it can end the block. Sixteen rounds of 64 KiB
  // make 1 MiB in all.
  const Bytes filler(64 * 1024, 0x41);
  for (int i = 0; i < 16; ++i) {
    decoder.Feed(filler, out);
    // Checked after each round, so growth in between is noticed even if the decoder let go of the
    // bytes later.
    EXPECT_LE(decoder.held(), kSubnegotiationLimit);
  }
  // 0x41 would be ordinary data outside a block. An empty result shows that passing the bound does
  // not throw the decoder back into data state, where the rest of the block would reach the line
  // as if the device had sent it.
  EXPECT_TRUE(out.data.empty());
  EXPECT_TRUE(out.acks.empty());
}

// One acknowledgement and the complaint it should lead to.
struct AckCase {
  const char* name;
  Command command;
  Bytes value;  // acknowledged for 19200,n,8,1
  // Empty when the server set what was asked; otherwise the exact text, with the server's value
  // first and the requested one after "not".
  std::optional<std::string> disagreement;
};

void PrintTo(const AckCase& c, std::ostream* os) {
  *os << c.name;
}

class DisagreementTest : public testing::TestWithParam<AckCase> {};

TEST_P(DisagreementTest, NamesTheValueTheServerSetAndTheOneAsked) {
  // The request is the same for all cases, so only the acknowledged command and value decide the
  // outcome.
  const LineSetting asked{
      .baud = 19200, .parity = Parity::None, .dataBits = 8, .stopBits = StopBits::One};
  EXPECT_EQ(Disagreement(asked, GetParam().command, GetParam().value), GetParam().disagreement);
}

// Baud rates are four bytes, high byte first: 00 00 4B 00 is 0x4B00 = 19200 and agrees. A lone 4B
// is not taken as 75 but reported by its length. Parity code 2 is odd, and a code without a name,
// such as 9, appears as its number.
INSTANTIATE_TEST_SUITE_P(
    Acknowledgements, DisagreementTest,
    testing::Values(AckCase{.name = "baud_as_asked",
                            .command = Command::SetBaudRate,
                            .value = {0x00, 0x00, 0x4B, 0x00},
                            .disagreement = std::nullopt},
                    AckCase{.name = "baud_zero",
                            .command = Command::SetBaudRate,
                            .value = {0, 0, 0, 0},
                            .disagreement = "baud rate 0, not 19200"},
                    AckCase{.name = "baud_cut_short",
                            .command = Command::SetBaudRate,
                            .value = {0x4B},
                            .disagreement = "baud rate as a 1-byte value, not 19200"},
                    AckCase{.name = "five_data_bits",
                            .command = Command::SetDataSize,
                            .value = {5},
                            .disagreement = "data bits 5, not 8"},
                    AckCase{.name = "odd_parity",
                            .command = Command::SetParity,
                            .value = {2},
                            .disagreement = "parity odd, not none"},
                    AckCase{.name = "parity_unknown_code",
                            .command = Command::SetParity,
                            .value = {9},
                            .disagreement = "parity 9, not none"},
                    AckCase{.name = "two_stop_bits",
                            .command = Command::SetStopSize,
                            .value = {2},
                            .disagreement = "stop bits 2, not 1"},
                    AckCase{.name = "stop_bits_as_asked",
                            .command = Command::SetStopSize,
                            .value = {1},
                            .disagreement = std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(Rfc2217EncodeTest, OpeningOffersTheComPortOptionAndBinaryBothWays) {
  // Telnet agrees on binary separately for each direction, hence both WILL and DO. The server's
  // replies to these three offers are the ones the ser2net_greeting case expects to pass without
  // an answer.
  EXPECT_EQ(Opening(),
            (Bytes{kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPortOption}));
}

TEST(Rfc2217EncodeTest, DataDoublesEveryFF) {
  // Each 0xFF is doubled on its own, also when two stand together: four bytes with three 0xFF
  // become seven. The receiver folds pairs, so a neighbouring pair sent as it is would arrive as a
  // single byte.
  EXPECT_EQ(Escape(Bytes{0xFF, 0x00, 0xFF, 0xFF}),
            (Bytes{0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(Rfc2217EncodeTest, LineSettingGoesAsFourCommands) {
  const LineSetting setting{
      .baud = 38400, .parity = Parity::Even, .dataBits = 8, .stopBits = StopBits::One};
  // 38400 is 0x9600, sent as 00 00 96 00. Then come data size 8, parity 3 for even and stop size
  // 1. Each value travels in a block of its own, so the server can acknowledge each one separately
  // and Disagreement can judge it by its command.
  EXPECT_EQ(LineSettingCommands(setting),
            (Bytes{kIac, kSb, kComPortOption, 1, 0x00, 0x00, 0x96, 0x00, kIac, kSe,  //
                   kIac, kSb, kComPortOption, 2, 8,    kIac, kSe,                    //
                   kIac, kSb, kComPortOption, 3, 3,    kIac, kSe,                    //
                   kIac, kSb, kComPortOption, 4, 1,    kIac, kSe}));
}

TEST(Rfc2217EncodeTest, ACommandValueWithFFIsDoubled) {
  // The rate 0x0000FF10 is there for its 0xFF byte. Left single, FF 10 would be read as a Telnet
  // command in the middle of the block. The closing IAC SE is a real command and stays undoubled.
  EXPECT_EQ(ComPortCommand(Command::SetBaudRate, Bytes{0x00, 0x00, 0xFF, 0x10}),
            (Bytes{kIac, kSb, kComPortOption, 1, 0x00, 0x00, kIac, kIac, 0x10, kIac, kSe}));
}

struct AddressCase {
  const char* name;
  const char* text;
  // Empty when the text must be refused.
  std::optional<NetworkAddress> address;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << c.name;
}

class NetworkAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(NetworkAddressTest, ParsesOnlyWellFormedAddresses) {
  // Compares the whole optional, so protocol, host and port must all match, and a refused text
  // must give no address at all.
  EXPECT_EQ(ParseNetworkAddress(GetParam().text), GetParam().address);
}

// Ports run from 1 to 65535, so 0 and 65536 sit just outside at either end. The brackets keep the
// colons of an IPv6 host apart from the one before the port and are not part of the host: [::1]
// gives ::1. A device path gives no address, so it cannot be mistaken for a network port. The case
// names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, NetworkAddressTest,
    testing::Values(
        AddressCase{.name = "rfc2217",
                    .text = "rfc2217://10.0.0.20:2001",
                    .address = NetworkAddress{.protocol = NetworkProtocol::Rfc2217,
                                              .host = "10.0.0.20",
                                              .port = 2001}},
        AddressCase{.name = "raw_tcp_by_name",
                    .text = "tcp://cabinet-3.local:4001",
                    .address = NetworkAddress{.protocol = NetworkProtocol::RawTcp,
                                              .host = "cabinet-3.local",
                                              .port = 4001}},
        AddressCase{.name = "ipv6_in_brackets",
                    .text = "tcp://[::1]:4001",
                    .address = NetworkAddress{.protocol = NetworkProtocol::RawTcp,
                                              .host = "::1",
                                              .port = 4001}},
        AddressCase{.name = "no_port", .text = "rfc2217://10.0.0.20", .address = std::nullopt},
        AddressCase{.name = "port_zero", .text = "tcp://host:0", .address = std::nullopt},
        AddressCase{.name = "port_too_big", .text = "tcp://host:65536", .address = std::nullopt},
        AddressCase{.name = "no_host", .text = "tcp://:4001", .address = std::nullopt},
        AddressCase{.name = "a_path", .text = "tcp://host/x:4001", .address = std::nullopt},
        AddressCase{.name = "other_scheme", .text = "socket://host:4001", .address = std::nullopt},
        AddressCase{.name = "a_device", .text = "/dev/ttyUSB0", .address = std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::rfc2217

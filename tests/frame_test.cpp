/*
 * Checks how command frames are built and how reply bytes are put together and judged. A frame is
 * a lead byte, the text, two capital hex digits and a carriage return; the digits are the XOR of
 * the lead and the text. Tables of cases drive the builder, the hex pair and the receive step,
 * while separate tests cover what happens at the end of the 1024-cell reply buffer. ReceiveState
 * takes one byte per Step, and once Step returns true, ReplyCount, CheckReplyChecksum and Text
 * describe the finished frame. The last test feeds a built frame back into the receiver.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

struct CommandFrameCase {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
  // must be unique within its suite.
  const char* name;
  std::uint8_t lead;
  std::string text;
  std::vector<std::uint8_t> frame;
};

// GoogleTest finds this through the argument's namespace and prints the case name in place of raw
// bytes.
void PrintTo(const CommandFrameCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandFrameTest : public testing::TestWithParam<CommandFrameCase> {};

TEST_P(CommandFrameTest, BuildsTheBytesOnTheLine) {
  const auto& c = GetParam();
  EXPECT_EQ(BuildFrame(c.lead, c.text), c.frame);
}

// An even number of equal characters cancels out under XOR, so the 32 stars add nothing: 0F ^ 46 ^
// 30 ^ 36 = 4F.
std::vector<std::uint8_t> ClearFrame() {
  std::vector<std::uint8_t> frame{0x0F, 'F', '0', '6'};
  frame.insert(frame.end(), 32, '*');
  frame.insert(frame.end(), {'4', 'F', 0x0D});
  return frame;
}

// For S01 the check is 0F ^ 53 ^ 30 ^ 31 = 5D, sent as the characters 35 44. With no text it is
// the lead itself, so 0F goes out as "0F".
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, CommandFrameTest,
    testing::Values(
        CommandFrameCase{"module_S01", 0x0F, "S01", {0x0F, 0x53, 0x30, 0x31, 0x35, 0x44, 0x0D}},
        CommandFrameCase{
            "reader_A00F", 0x09, "A00F", {0x09, 0x41, 0x30, 0x30, 0x46, 0x30, 0x45, 0x0D}},
        CommandFrameCase{"empty_module", 0x0F, "", {0x0F, 0x30, 0x46, 0x0D}},
        CommandFrameCase{"empty_reader", 0x09, "", {0x09, 0x30, 0x39, 0x0D}},
        CommandFrameCase{"clear_F06_stars", 0x0F, "F06" + std::string(32, '*'), ClearFrame()}),
    [](const auto& info) { return info.param.name; });

TEST(FrameChecksumTest, CoversOnlyTheFirstNBytes) {
  EXPECT_EQ(FrameChecksum(0x0F, "S01", 3), 0x5D);
  // The count decides, not the end of the string: xyz must not change the result.
  EXPECT_EQ(FrameChecksum(0x0F, "S01xyz", 3), 0x5D);
  EXPECT_EQ(FrameChecksum(0x09, "A00F", 4), 0x0E);
  // With a count of 0 the null text must not be read, and the lead alone is the result.
  EXPECT_EQ(FrameChecksum(0x0F, nullptr, 0), 0x0F);
}

struct HexCase {
  const char* name;
  std::uint8_t value;
  std::string chars;
};

void PrintTo(const HexCase& c, std::ostream* os) {
  *os << c.name;
}

class ToHexPairTest : public testing::TestWithParam<HexCase> {};

TEST_P(ToHexPairTest, DigitsAndCapitals) {
  const auto pair = ToHexPair(GetParam().value);
  EXPECT_EQ(std::string(pair.begin(), pair.end()), GetParam().chars);
}

// 0x0E must keep its leading zero, and 9A and A9 put the step from digits to letters in either
// half of the byte.
INSTANTIATE_TEST_SUITE_P(Values, ToHexPairTest,
                         testing::Values(HexCase{"zero", 0x00, "00"}, HexCase{"s01", 0x5D, "5D"},
                                         HexCase{"a00f", 0x0E, "0E"}, HexCase{"nine_a", 0x9A, "9A"},
                                         HexCase{"a_nine", 0xA9, "A9"}, HexCase{"ff", 0xFF, "FF"}),
                         [](const auto& info) { return info.param.name; });

// A byte sequence fed to the receive step; completion is expected at the last byte only.
struct ReceiveCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  // The lead the receiver waits for, which in some cases is deliberately not the one in the bytes.
  std::uint8_t lead;
  bool completes;
  // Bytes held at the end, with lead, check digits and carriage return included. Bytes that
  // complete no frame are counted too.
  std::int32_t count;
  bool checkPasses;
  std::string text;
};

void PrintTo(const ReceiveCase& c, std::ostream* os) {
  *os << c.name;
}

class ReceiveStepTest : public testing::TestWithParam<ReceiveCase> {};

TEST_P(ReceiveStepTest, AssemblesAndJudges) {
  const auto& c = GetParam();
  ReceiveState rx;
  int completedAt = -1;
  // Stops at the first completion, so a frame that ends too early shows as a wrong index below.
  for (std::size_t i = 0; i < c.bytes.size() && completedAt < 0; ++i) {
    if (rx.Step(c.bytes[i], c.lead)) {
      completedAt = static_cast<int>(i);
    }
  }
  // Without a completed frame only the count is compared; checkPasses and text are not looked at.
  if (!c.completes) {
    EXPECT_EQ(completedAt, -1);
    EXPECT_EQ(rx.ReplyCount, c.count);
    return;
  }
  ASSERT_EQ(completedAt, static_cast<int>(c.bytes.size()) - 1);
  EXPECT_EQ(rx.ReplyCount, c.count);
  EXPECT_EQ(rx.CheckReplyChecksum(), c.checkPasses);
  EXPECT_EQ(rx.Text(), c.text);
}

const std::vector<std::uint8_t> kS01 = {0x0F, 0x53, 0x30, 0x31, 0x35, 0x44, 0x0D};
// Reader replies lead with 0A, though commands to the reader lead with 09. The check is 0A ^ 41 ^
// 42 ^ 43 = 4A.
const std::vector<std::uint8_t> kReaderAbc = {0x0A, 0x41, 0x42, 0x43, 0x34, 0x41, 0x0D};

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> head,
                               const std::vector<std::uint8_t>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// 0F 'A' 00 'B', check of all four bytes, CR.
std::vector<std::uint8_t> ZeroInPayload() {
  // The zero leaves the XOR as it is: 0F ^ 41 ^ 00 ^ 42 = 0C. The check covers the bytes beyond
  // the zero and passes, while Text() ends before it.
  const std::uint8_t x = 0x0F ^ 'A' ^ 0x00 ^ 'B';
  const auto check = ToHexPair(x);
  return {0x0F,
          'A',
          0x00,
          'B',
          static_cast<std::uint8_t>(check[0]),
          static_cast<std::uint8_t>(check[1]),
          0x0D};
}

// A lead in mid-frame starts over, so the three bytes before it are not in the count of 7. Four
// bytes is the shortest frame that can pass; two or three complete but fail. Some literals are
// split after the lead because a hex digit straight after \x0F would be read as part of the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReceiveStepTest,
    testing::Values(
        ReceiveCase{"module_S01_passes", kS01, 0x0F, true, 7, true, "\x0FS015D\r"},
        ReceiveCase{"reader_ABC_passes", kReaderAbc, 0x0A, true, 7, true,
                    "\x0A"
                    "ABC4A\r"},
        ReceiveCase{"empty_payload_passes",
                    {0x0F, 0x30, 0x46, 0x0D},
                    0x0F,
                    true,
                    4,
                    true,
                    "\x0F"
                    "0F\r"},
        ReceiveCase{"lowercase_check_fails",
                    {0x0F, 0x53, 0x30, 0x31, 0x35, 0x64, 0x0D},
                    0x0F,
                    true,
                    7,
                    false,
                    "\x0FS015d\r"},
        ReceiveCase{"wrong_check_fails",
                    {0x0F, 0x53, 0x30, 0x31, 0x35, 0x45, 0x0D},
                    0x0F,
                    true,
                    7,
                    false,
                    "\x0FS015E\r"},
        ReceiveCase{"lead_restarts_frame", Join({0x0F, 0x41, 0x42}, kS01), 0x0F, true, 7, true,
                    "\x0FS015D\r"},
        ReceiveCase{"junk_and_cr_before_lead", Join({0x41, 0x0D, 0x42}, kS01), 0x0F, true, 7, true,
                    "\x0FS015D\r"},
        ReceiveCase{"two_byte_frame_fails", {0x0F, 0x0D}, 0x0F, true, 2, false, "\x0F\r"},
        ReceiveCase{"three_byte_frame_fails",
                    {0x0F, 0x41, 0x0D},
                    0x0F,
                    true,
                    3,
                    false,
                    "\x0F"
                    "A\r"},
        ReceiveCase{"zero_in_payload", ZeroInPayload(), 0x0F, true, 7, true,
                    "\x0F"
                    "A"},
        ReceiveCase{"reader_reply_in_module_frame", kReaderAbc, 0x0F, false, 7, false, ""},
        ReceiveCase{"module_reply_in_reader_frame", kS01, 0x0A, false, 7, false, ""},
        ReceiveCase{"cr_alone_never_completes", {0x0D}, 0x0F, false, 1, false, ""}),
    [](const auto& info) { return info.param.name; });

TEST(ReceiveStateTest, CarriageReturnInLastCellWrapsAndFails) {
  ReceiveState rx;
  EXPECT_FALSE(rx.Step(0x0F, 0x0F));
  // The lead is in cell 0, so these 1022 characters fill cells 1 to 1022 and leave one cell free.
  for (int i = 1; i < 1023; ++i) {
    ASSERT_FALSE(rx.Step('A', 0x0F));
  }
  EXPECT_TRUE(rx.Step(0x0D, 0x0F));  // lands in cell 1023
  // The count goes from 1023 to 1024 and wraps to 0. The frame therefore completes, yet has no
  // text and fails its check, and cell 0 no longer holds the lead.
  EXPECT_EQ(rx.ReplyCount, 0);
  EXPECT_EQ(rx.ReplyBuffer[0], 0);
  EXPECT_EQ(rx.ReplyBuffer[1023], 0x0D);
  EXPECT_EQ(rx.Text(), "");
  EXPECT_FALSE(rx.CheckReplyChecksum());
}

TEST(ReceiveStateTest, LongRunWrapsAndOverwritesFromCellZero) {
  ReceiveState rx;
  rx.Step(0x0F, 0x0F);
  for (int i = 0; i < 1100; ++i) {
    ASSERT_FALSE(rx.Step('A', 0x0F));
  }
  // The lead and 1100 characters make 1101 bytes, which leaves the count at 77.
  EXPECT_EQ(rx.ReplyCount, 1101 % 1024);
  EXPECT_EQ(rx.ReplyBuffer[0], 'A');  // the lead is gone
  EXPECT_FALSE(rx.Step(0x0D, 0x0F));  // so no frame completes
  // No Clear is needed to recover: the next lead starts again from cell 0, hence the count of 7.
  for (const auto byte : kS01) {
    rx.Step(byte, 0x0F);
  }
  EXPECT_EQ(rx.ReplyCount, 7);
  EXPECT_TRUE(rx.CheckReplyChecksum());
}

TEST(ReceiveStateTest, ClearZeroesEveryCell) {
  ReceiveState rx;
  for (const auto byte : kS01) {
    rx.Step(byte, 0x0F);
  }
  rx.Clear();
  EXPECT_EQ(rx.ReplyCount, 0);
  // The whole buffer is checked, not just the seven cells used; ASSERT stops at the first bad one.
  for (const auto cell : rx.ReplyBuffer) {
    ASSERT_EQ(cell, 0);
  }
}

TEST(ReceiveStateTest, CommandFrameOfS01PassesAsReply) {
  ReceiveState rx;
  bool done = false;
  for (const auto byte : BuildFrame(0x0F, "S01")) {
    // Keeps the result of the last Step only, so true means that the closing carriage return
    // completed the frame.
    done = rx.Step(byte, 0x0F);
  }
  EXPECT_TRUE(done);
  EXPECT_TRUE(rx.CheckReplyChecksum());
  EXPECT_EQ(Bytes(rx.Text()), kS01);
}

}  // namespace
}  // namespace korvel

// The simulated module against a real pty, driven from the tool's side.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <ostream>
#include <string>

#include "link/module_link.h"
#include "platform/line_setting.h"
#include "tests/support/module_sim_tool_side.h"
#include "tools/module_sim/module_simulator.h"

namespace korvel::sim {
namespace {

using namespace std::chrono_literals;
using testing::FrameText;
using testing::ToolSide;

// Generous: the box is shared and noisy.
constexpr auto kReplyWait = 500ms;
constexpr auto kQuiet = 80ms;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed start
// shows the simulator's own reason.
std::unique_ptr<ModuleSimulator> StartSim(ModuleContent content = {}, Faults faults = {}) {
  std::string error;
  auto sim = ModuleSimulator::Start(std::move(content), std::move(faults), error);
  EXPECT_TRUE(sim) << error;
  return sim;
}

// Sends one frame and gives the reply; nullopt when the module heard the frame,
// left it unanswered and the line stayed quiet.
std::optional<ReceiveState> Exchange(ModuleSimulator& sim, ToolSide& tool, std::uint8_t lead,
                                     std::string_view text) {
  // Counted before sending, so an earlier frame cannot satisfy the wait, and back() below is this
  // exchange's frame.
  const std::size_t before = sim.Frames().size();
  tool.Send(lead, text);
  EXPECT_TRUE(sim.WaitForFrames(before + 1, kReplyWait));
  if (!sim.Frames().back().answered) {
    EXPECT_TRUE(tool.ReadFor(kQuiet).empty());
    return std::nullopt;
  }
  // The reader's replies come under a lead of their own, while the module replies under the lead
  // it was addressed with.
  const std::uint8_t replyLead = lead == kReaderCommandLead ? kReaderReplyLead : kModuleLead;
  return tool.ReadReply(replyLead, kReplyWait);
}

// Positions count from 1, with the lead at 1: Field(frame, 5, 8) takes substr(4, 8), the eight
// characters after the lead and a three-character echo. A frame that ends early gives a shorter
// string, which then fails the comparison.
std::string Field(const std::string& frame, std::size_t position, std::size_t length) {
  return frame.substr(position - 1, length);
}

TEST(ModuleSimulatorTest, S01ReplyCarriesTheSerialInFifteenBytes) {
  ModuleContent content;
  content.serial = "AB12CD34";
  auto sim = StartSim(content);
  ToolSide tool(sim->DevicePath(), "19200,e,8,1");
  ASSERT_TRUE(tool.ok());

  const auto reply = Exchange(*sim, tool, kModuleLead, "S01");
  ASSERT_TRUE(reply);
  // One lead, three echoed characters, eight of serial, two check digits and the carriage return
  // make 15.
  EXPECT_EQ(reply->ReplyCount, 15);
  EXPECT_TRUE(reply->CheckReplyChecksum());
  const std::string frame = FrameText(*reply);
  EXPECT_EQ(frame[0], '\x0F');
  EXPECT_EQ(Field(frame, 2, 3), "S01");
  EXPECT_EQ(Field(frame, 5, 8), "AB12CD34");
  EXPECT_EQ(frame.back(), '\r');
}

TEST(ModuleSimulatorTest, VersionAndCustomerTextsFollowTheEcho) {
  ModuleContent content;
  // Both texts fill their fields exactly, 16 and 30 characters, so the comparisons do not depend
  // on padding.
  content.versionText = "V5 FIRMWARE 2.34";
  content.customerText = "ACME PARKING GARAGE NORTH 0001";
  auto sim = StartSim(content);
  ToolSide tool(sim->DevicePath(), "19200,e,8,1");

  const auto version = Exchange(*sim, tool, kModuleLead, "V01");
  ASSERT_TRUE(version);
  EXPECT_TRUE(version->CheckReplyChecksum());
  EXPECT_EQ(Field(FrameText(*version), 5, 16), "V5 FIRMWARE 2.34");
  const auto customer = Exchange(*sim, tool, kModuleLead, "G06");
  ASSERT_TRUE(customer);
  EXPECT_EQ(Field(FrameText(*customer), 5, 30), "ACME PARKING GARAGE NORTH 0001");
}

struct ToolSettingRow {
  const char* name;
  const char* toolSetting;
  bool answered;
};

void PrintTo(const ToolSettingRow& row, std::ostream* os) {
  *os << row.name;
}

class ToolSettingTest : public ::testing::TestWithParam<ToolSettingRow> {};

TEST_P(ToolSettingTest, AnswersOnlyAtItsOwnSetting) {
  auto sim = StartSim();
  ToolSide tool(sim->DevicePath(), GetParam().toolSetting);
  ASSERT_TRUE(tool.ok());

  EXPECT_EQ(Exchange(*sim, tool, kModuleLead, "S01").has_value(), GetParam().answered);
  const auto frames = sim->Frames();
  // A pty carries bytes intact whatever the speed, so a mismatch shows as a recorded but
  // unanswered frame rather than as garbage.
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_TRUE(frames[0].toolSetting);
  EXPECT_EQ(LineSettingText(*frames[0].toolSetting), GetParam().toolSetting);
  EXPECT_EQ(frames[0].answered, GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(Settings, ToolSettingTest,
                         ::testing::Values(ToolSettingRow{"Same", "19200,e,8,1", true},
                                           ToolSettingRow{"NoParity", "19200,n,8,1", false},
                                           ToolSettingRow{"OddParity", "19200,o,8,1", false},
                                           ToolSettingRow{"OtherSpeed", "9600,e,8,1", false},
                                           ToolSettingRow{"TwoStopBits", "19200,e,8,2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class BaudChangeTest : public ::testing::TestWithParam<int> {};

TEST_P(BaudChangeTest, E01SwitchesToTheTableEntryAfterItsAcknowledge) {
  const int index = GetParam();
  auto sim = StartSim();
  ToolSide tool(sim->DevicePath(), "19200,e,8,1");
  // The index travels as one character, with letters after 9: index 10 gives the command E01A.
  const std::string command = std::string("E01") + "0123456789AB"[index];

  const auto ack = Exchange(*sim, tool, kModuleLead, command);
  ASSERT_TRUE(ack);
  EXPECT_TRUE(ack->CheckReplyChecksum());
  // The acknowledge has been read by now, so the switch must be in effect. The tool is still at
  // the old setting and has to follow before the next command.
  EXPECT_EQ(LineSettingText(sim->Setting()), LineSettingTable[index]);

  ASSERT_TRUE(tool.Apply(LineSettingTable[index]));
  EXPECT_TRUE(Exchange(*sim, tool, kModuleLead, "S01"));
  // The default entry equals the old setting, so there the module would rightly answer and the
  // silence check is skipped.
  if (index != kDefaultLineSettingIndex) {
    ASSERT_TRUE(tool.Apply("19200,e,8,1"));
    EXPECT_FALSE(Exchange(*sim, tool, kModuleLead, "S01"));
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, BaudChangeTest, ::testing::Values(0, 5, 7, 10, 11));

TEST(ModuleSimulatorTest, E01WithAnIndexOutsideTheTableIsNotAnswered) {
  auto sim = StartSim();
  ToolSide tool(sim->DevicePath(), "19200,e,8,1");
  // Index digits end at B, so C is the first one past the table.
  EXPECT_FALSE(Exchange(*sim, tool, kModuleLead, "E01C"));
  EXPECT_EQ(LineSettingText(sim->Setting()), "19200,e,8,1");
}

TEST(ModuleSimulatorTest, ClearCommandWipesTheCustomerText) {
  auto sim = StartSim();
  ToolSide tool(sim->DevicePath(), "19200,e,8,1");
  // One asterisk short: the module neither answers nor wipes, so the command has to be matched at
  // its full length.
  EXPECT_FALSE(Exchange(*sim, tool, kModuleLead, "F06" + std::string(31, '*')));
  EXPECT_NE(sim->CustomerText(), kClearedCustomerText);

  const std::string clear = "F06" + std::string(32, '*');
  EXPECT_TRUE(Exchange(*sim, tool, kModuleLead, clear));
  EXPECT_EQ(sim->Frames().back().bytes, BuildFrame(kModuleLead, clear));
  // Lead, three command characters, 32 asterisks, two check digits and carriage return: 1 + 3 + 32
  // + 2 + 1.
  EXPECT_EQ(sim->Frames().back().bytes.size(), 39u);
  const auto customer = Exchange(*sim, tool, kModuleLead, "G06");
  ASSERT_TRUE(customer);
  EXPECT_EQ(Field(FrameText(*customer), 5, 30), kClearedCustomerText);
}

TEST(ModuleSimulatorTest, ReaderAnswersWithTheCardIdOnlyWhileACardIsPresent) {
  auto sim = StartSim();
  ToolSide tool(sim->DevicePath(), "19200,e,8,1");

  const auto none = Exchange(*sim, tool, kReaderCommandLead, "A00F");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->CheckReplyChecksum());
  // With no card the reader still replies with a valid frame; the length tells the two apart, 17
  // meaning a card.
  EXPECT_NE(none->ReplyCount, 17);

  sim->SetCard("CA5D0001");
  const auto card = Exchange(*sim, tool, kReaderCommandLead, "A00F");
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->CheckReplyChecksum());
  EXPECT_EQ(card->ReplyCount, 17);
  const std::string frame = FrameText(*card);
  EXPECT_EQ(frame[0], '\x0A');
  // The id starts after the lead and five more characters: 1 + 5 + 8 + 2 + 1 gives the 17 bytes.
  EXPECT_EQ(Field(frame, 7, 8), "CA5D0001");

  EXPECT_FALSE(Exchange(*sim, tool, kModuleLead, "A00F"));  // a module frame is not the reader
}

struct BadCheckRow {
  const char* name;
  std::vector<std::uint8_t> frame;
};

void PrintTo(const BadCheckRow& row, std::ostream* os) {
  *os << row.name;
}

class BadCommandCheckTest : public ::testing::TestWithParam<BadCheckRow> {};

TEST_P(BadCommandCheckTest, IsHeardButNotAnswered) {
  auto sim = StartSim();
  ToolSide tool(sim->DevicePath(), "19200,e,8,1");
  tool.SendRaw(GetParam().frame);
  // Waiting for the frame first makes the silence mean refused rather than not yet read.
  ASSERT_TRUE(sim->WaitForFrames(1, kReplyWait));
  EXPECT_TRUE(tool.ReadFor(kQuiet).empty());
  EXPECT_FALSE(sim->Frames()[0].checksumOk);
  EXPECT_FALSE(sim->Frames()[0].answered);
}

// The XOR of 0F, 53, 30 and 31 is 5D. The first row is one off, the second has the right value
// with a lowercase digit, and the third is too short to hold two check digits.
INSTANTIATE_TEST_SUITE_P(
    Frames, BadCommandCheckTest,
    ::testing::Values(BadCheckRow{"WrongValue", {0x0F, 'S', '0', '1', '5', 'E', 0x0D}},
                      BadCheckRow{"Lowercase", {0x0F, 'S', '0', '1', '5', 'd', 0x0D}},
                      BadCheckRow{"Missing", {0x0F, 'S', 0x0D}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::sim

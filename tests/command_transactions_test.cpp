// The command set over a real link: the tool's port code on a pty, the
// simulated module at the other end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/commands.h"
#include "link/module_link.h"
#include "platform/clock.h"
#include "tests/support/pty_peer.h"
#include "tools/module_sim/module_simulator.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// Sends the commands through ModuleLink and the serial backend to a ModuleSimulator, which answers
// and records the frames it hears. CommandLine starts the simulator, maps kPort to its device and
// opens the link at the setting in the module's content; a test must see opened() true before it
// goes on. Results are then checked from both ends: the command's return value and last reply on
// the link's side, the frames and settings on the module's side. The simulator works on a thread
// of its own, so its state is waited for, not read straight away.
constexpr std::int32_t kPort = 3;

// A module on COM3 and the tool's link, open at the module's line setting.
class CommandLine {
 public:
  // The simulator has to be running before the map is built, since its device path goes into it.
  // If the start fails, module_ is null and the port gets an empty path.
  explicit CommandLine(sim::ModuleContent content = {}, sim::Faults faults = {})
      : module_(sim::ModuleSimulator::Start(content, faults)),
        map_({{kPort, module_ ? module_->DevicePath() : std::string()}}),
        backend_(MakeSerialPortBackend()),
        clock_(MakeSystemClock()),
        link_(*backend_, map_, *clock_, Trace(false)) {
    // Opens at the setting the module was given, so both ends agree from the first byte.
    opened_ = module_ && link_.OpenCommPort(kPort, content.setting.c_str());
  }
  // Closes the port while the simulator still exists; the members are destroyed only after this
  // body.
  ~CommandLine() {
    if (opened_) {
      link_.CloseCommPort();
    }
  }

  bool opened() const { return opened_; }
  ModuleLink& link() { return link_; }
  // Dereferences module_, so it may be called only once opened() has given true.
  sim::ModuleSimulator& module() { return *module_; }

  // The one frame the module heard: its lead byte and command text.
  std::pair<std::uint8_t, std::string> OnlyFrame() {
    if (!module_->WaitForFrames(1, 1000ms)) {
      // Lead 0 and this text equal no expected row, so the failed comparison itself tells that
      // nothing came.
      return {0, "(nothing heard)"};
    }
    const auto frames = module_->Frames();
    const auto& bytes = frames.front().bytes;
    // Cuts off the lead byte in front, and the two check characters and the CR behind: a frame of
    // 7 bytes leaves the 3 of "S01".
    const std::string text(bytes.begin() + 1, bytes.end() - 3);
    // A command sent twice gets the suffix and so fails the comparison.
    return {bytes.front(), frames.size() == 1 ? text : text + " (and more)"};
  }

 private:
  std::unique_ptr<sim::ModuleSimulator> module_;
  test::FixedPortMap map_;
  std::unique_ptr<SerialPortBackend> backend_;
  std::unique_ptr<Clock> clock_;
  ModuleLink link_;
  bool opened_ = false;
};

struct SendRow {
  const char* name;
  // A plain function pointer; the lambda for the baud rate converts to it because it captures
  // nothing.
  bool (*send)(ModuleLink&);
  std::uint8_t lead;
  std::string command;
};

void PrintTo(const SendRow& row, std::ostream* os) {
  *os << row.name;
}

class CommandSentTest : public ::testing::TestWithParam<SendRow> {};

TEST_P(CommandSentTest, GoesOutAsItsTextInItsFrameKindAndIsAnswered) {
  sim::ModuleContent content;
  // ReadCard accepts only a card's reply, so there has to be a card on the reader.
  content.card = "CAFE1234";
  CommandLine line(content);
  ASSERT_TRUE(line.opened());
  EXPECT_TRUE(GetParam().send(line.link()));
  EXPECT_EQ(line.OnlyFrame(), std::make_pair(GetParam().lead, GetParam().command));
}

// PollCardReader and ReadCard send the same bytes and differ in which replies they accept. Index
// 11 goes out as the hex digit B.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandSentTest,
    ::testing::Values(SendRow{"Probe", ProbeModule, kModuleLead, "S01"},
                      SendRow{"Version", RequestVersion, kModuleLead, "V01"},
                      SendRow{"Customer", RequestCustomer, kModuleLead, "G06"},
                      SendRow{"BaudRate115200e", [](ModuleLink& l) { return SendBaudRate(l, 11); },
                              kModuleLead, "E01B"},
                      SendRow{"Clear", SendClear, kModuleLead, "F06" + std::string(32, '*')},
                      SendRow{"PollCardReader", PollCardReader, kReaderCommandLead, "A00F"},
                      SendRow{"ReadCard", ReadCard, kReaderCommandLead, "A00F"}),
    [](const ::testing::TestParamInfo<SendRow>& info) { return std::string(info.param.name); });

TEST(CommandTransactions, ProbeGivesTheModulesSerialNumber) {
  CommandLine line;
  ASSERT_TRUE(line.opened());
  ASSERT_TRUE(ProbeModule(line.link()));
  EXPECT_EQ(SerialNumber(line.link().LastReply()), sim::ModuleContent{}.serial);
}

TEST(CommandTransactions, VersionAndCustomerTextsAreCutFromTheirReplies) {
  CommandLine line;
  ASSERT_TRUE(line.opened());
  // LastReply is that of the latest command, so each text is checked before the next request is
  // sent.
  ASSERT_TRUE(RequestVersion(line.link()));
  EXPECT_EQ(VersionText(line.link().LastReply()), sim::ModuleContent{}.versionText);
  ASSERT_TRUE(RequestCustomer(line.link()));
  EXPECT_EQ(CustomerText(line.link().LastReply()), sim::ModuleContent{}.customerText);
}

class ProbeLengthTest : public ::testing::TestWithParam<int> {};

// The reply passes its check, yet a length other than 15 is no answer.
TEST_P(ProbeLengthTest, ProbeReplyOfAnotherLengthIsNotAccepted) {
  sim::Faults faults;
  // A good reply is 15 bytes: the lead, "S01", 8 serial characters, 2 check characters and CR. The
  // values 14 and 16 lie just beside that.
  faults.s01Length = GetParam();
  CommandLine line({}, faults);
  ASSERT_TRUE(line.opened());
  EXPECT_FALSE(ProbeModule(line.link()));
  // The count shows that the reply did arrive and was refused for its length, not missed.
  EXPECT_EQ(line.link().ReplyCount(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Commands, ProbeLengthTest, ::testing::Values(14, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Bytes" + std::to_string(info.param);
                         });

TEST(CommandTransactions, ReadCardNeedsASeventeenByteReply) {
  CommandLine line;  // no card on the reader: a reply of another length
  ASSERT_TRUE(line.opened());
  // The poll is content with a reply that carries no card; ReadCard below refuses the same one.
  EXPECT_TRUE(PollCardReader(line.link()));
  EXPECT_NE(line.link().ReplyCount(), kCardReplyLength);
  EXPECT_FALSE(ReadCard(line.link()));

  // The card is laid down while the link stays open, so the next read finds it without a new open.
  line.module().SetCard("0042F00D");
  ASSERT_TRUE(ReadCard(line.link()));
  EXPECT_EQ(CardId(line.link().LastReply()), "0042F00D");
}

TEST(CommandTransactions, BaudRateCommandSwitchesTheModule) {
  CommandLine line;
  ASSERT_TRUE(line.opened());
  // Index 10 stands for 115200,n,8,1.
  ASSERT_TRUE(SendBaudRate(line.link(), 10));
  ASSERT_TRUE(line.module().WaitForFrames(1, 1000ms));
  // The module switches once its reply is out; give its thread a moment.
  for (int i = 0; i < 100 && sim::LineSettingText(line.module().Setting()) != "115200,n,8,1"; ++i) {
    // Up to 100 rounds of 10 ms, so about a second at most; the loop ends as soon as the setting
    // has changed.
    std::this_thread::sleep_for(10ms);
  }
  // Asked again after the loop, so a module that never switched fails here with the setting it
  // still has.
  EXPECT_EQ(sim::LineSettingText(line.module().Setting()), "115200,n,8,1");
}

TEST(CommandTransactions, IndexThatNamesNoLineSettingSendsNothing) {
  CommandLine line;
  ASSERT_TRUE(line.opened());
  // The indexes run from 0 to 11; 12 and -1 are the nearest ones outside.
  EXPECT_FALSE(SendBaudRate(line.link(), 12));
  EXPECT_FALSE(SendBaudRate(line.link(), -1));
  // Here false is the good outcome: 300 ms pass without a frame.
  EXPECT_FALSE(line.module().WaitForFrames(1, 300ms));
  EXPECT_EQ(sim::LineSettingText(line.module().Setting()), "19200,e,8,1");
}

TEST(CommandTransactions, ClearEmptiesTheCustomerRegister) {
  CommandLine line;
  ASSERT_TRUE(line.opened());
  ASSERT_TRUE(SendClear(line.link()));
  ASSERT_TRUE(RequestCustomer(line.link()));
  // The clear and the read-back are separate commands, so this sees what the module stored, not
  // what it answered to the clear.
  EXPECT_EQ(CustomerText(line.link().LastReply()), sim::kClearedCustomerText);
}

TEST(CommandTransactions, SilentModuleAnswersNothing) {
  sim::Faults faults;
  faults.silent = true;
  CommandLine line({}, faults);
  ASSERT_TRUE(line.opened());
  EXPECT_FALSE(ProbeModule(line.link()));
  EXPECT_FALSE(RequestVersion(line.link()));
  EXPECT_FALSE(ReadCard(line.link()));
  // Zero bytes sets this apart from a reply that came but was refused.
  EXPECT_EQ(line.link().ReplyCount(), 0);
}

}  // namespace
}  // namespace korvel

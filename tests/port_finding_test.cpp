// What a port showed: the bytes of one presence check as the line listener reads them, the
// strongest finding of a port over its settings, and what a finding says.
#include "core/port_finding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "link/line_heard.h"

namespace korvel {
namespace {

// Feeds made-up bytes to the line listener and checks which finding they lead to, then how the
// findings of many checks add up and read. Hear turns received bytes into a LineHeard,
// KindOfAttempt classes one such attempt, and FindingsLog merges the attempts on each port into
// one PortFinding. Summarise, FindingLine, FindingsJson and FindingsNote work on those findings,
// so the later tests build them by hand or through the log.
constexpr std::int32_t kProbeLength = 15;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> Frame(std::uint8_t lead, const std::string& text) {
  return BuildFrame(lead, text);
}

// The left side is taken by value and extended, so the joined bytes keep the order in which they
// would arrive.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a,
                                    const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The listener is told which frame was sent, here S01, so that it can tell the tool's own frame
// coming back from a reply. The bytes then go in one at a time, as from a line.
LineHeard Hear(const std::vector<std::uint8_t>& received) {
  LineListener listener;
  listener.Start(Frame(kModuleLead, "S01"), kModuleLead);
  for (std::uint8_t byte : received)
    listener.Take(byte);
  return listener.heard();
}

struct HeardCase {
  const char* name;
  std::vector<std::uint8_t> received;
  FindingKind kind;
};

// A frame adds 4 bytes to its text, so these 11 characters make 15, the length a reply must have.
// Flipping one bit in the last byte but one leaves lead and length right, and only the check
// fails.
std::vector<std::uint8_t> WrongCheck() {
  std::vector<std::uint8_t> frame = Frame(kModuleLead, "S01KV500123");
  frame[frame.size() - 2] ^= 0x01;
  return frame;
}

class AttemptKinds : public ::testing::TestWithParam<HeardCase> {};

TEST_P(AttemptKinds, NameWhatTheLineBrought) {
  const HeardCase& c = GetParam();
  const LineHeard heard = Hear(c.received);
  // Every byte received is counted, garbage and echoes included, not only those that formed a
  // frame.
  EXPECT_EQ(heard.bytes, c.received.size());
  EXPECT_EQ(KindOfAttempt(heard, false, kProbeLength), c.kind);
}

// Each row is wrong in one way where it can be: the rows with another lead have the full 15 bytes,
// and the short ones carry 10 characters, which makes 14. An echo decides the kind even when a
// frame follows it, and garbage ahead of a short frame does not hide it.
INSTANTIATE_TEST_SUITE_P(
    Rows, AttemptKinds,
    ::testing::Values(
        HeardCase{"nothing", {}, FindingKind::Silent},
        HeardCase{"own_frame", Frame(kModuleLead, "S01"), FindingKind::Echo},
        HeardCase{"own_frame_then_reply",
                  Frame(kModuleLead, "S01") + Frame(kModuleLead, "S01KV50012"), FindingKind::Echo},
        HeardCase{"reader_lead", Frame(kReaderReplyLead, "S01KV500123"), FindingKind::WrongKind},
        HeardCase{"unknown_lead", Frame(0x02, "S01KV500123"), FindingKind::WrongKind},
        HeardCase{"one_byte_short", Frame(kModuleLead, "S01KV50012"), FindingKind::WrongLength},
        HeardCase{"short_after_garbage", Bytes("\x55\xAA") + Frame(kModuleLead, "S01KV50012"),
                  FindingKind::WrongLength},
        HeardCase{"wrong_check", WrongCheck(), FindingKind::BadCheck},
        HeardCase{"bytes_without_frame", Bytes("\x55\xAA\x55\xAA\x13"), FindingKind::Noise},
        // Text that happens to check after a CR is no frame: leads are control characters.
        HeardCase{"checking_text", Bytes("\r") + Frame('A', "BC"), FindingKind::Noise},
        HeardCase{"carriage_returns", Bytes("\r\r\r"), FindingKind::Noise}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag for an answered check is true here, and it decides the kind.
TEST(AttemptKinds, AnAnswerIsAnsweredWhateverElseCame) {
  EXPECT_EQ(KindOfAttempt(Hear(Frame(kModuleLead, "S01KV500123")), true, kProbeLength),
            FindingKind::Answered);
}

TEST(FindingsLog, EachPortKeepsItsStrongestFindingAndTheSettingsWhereBytesCame) {
  FindingsLog log;
  log.Opened(4, "/dev/pts/9");
  // No byte came at these settings, so they must not appear in the finding.
  log.Checked(4, "4800,n,8,1", Hear({}), false, kProbeLength);
  log.Checked(4, "9600,n,8,1", Hear(WrongCheck()), false, kProbeLength);
  // The same settings again: their bytes are added, but the settings are listed once.
  log.Checked(4, "9600,n,8,1", Hear(WrongCheck()), false, kProbeLength);
  // One stray byte is only noise, which is weaker than the bad check already found; the kind
  // stays, while the settings are added because something came.
  log.Checked(4, "19200,e,8,1", Hear(Bytes("\x55")), false, kProbeLength);
  log.NotOpened(2, "", PortError{PortErrorKind::NoDevice, 2});
  log.NotOpened(3, "/dev/ttyS2", PortError{PortErrorKind::Busy, 16});
  log.Opened(5, "/dev/pts/10");
  log.Checked(5, "19200,e,8,1", Hear({}), false, kProbeLength);

  const std::vector<PortFinding>& findings = log.findings();
  // One finding for each port, ordered by port number: logged as 4, 2, 3, 5 and read back as 2, 3,
  // 4, 5.
  ASSERT_EQ(findings.size(), 4u);
  EXPECT_EQ(findings[0].port, 2);
  EXPECT_EQ(findings[0].kind, FindingKind::Missing);
  EXPECT_EQ(findings[1].kind, FindingKind::Busy);
  EXPECT_EQ(findings[1].openError, (PortError{PortErrorKind::Busy, 16}));
  const PortFinding& four = findings[2];
  EXPECT_EQ(four.device, "/dev/pts/9");
  EXPECT_EQ(four.kind, FindingKind::BadCheck);
  EXPECT_EQ(four.settings, (std::vector<std::string>{"9600,n,8,1", "19200,e,8,1"}));
  // The sum over all four checks of port 4: 0 + 15 + 15 + 1.
  EXPECT_EQ(four.bytes, 31u);
  EXPECT_EQ(findings[3].kind, FindingKind::Silent);
  EXPECT_TRUE(findings[3].settings.empty());

  // Ports without a device are only counted, so port 2 leaves the list and ports 3, 4 and 5
  // remain, with port 4 at index 1.
  const FindingsSummary summary = Summarise(findings);
  EXPECT_EQ(summary.missing, 1);
  ASSERT_EQ(summary.shown.size(), 3u);
  EXPECT_EQ(summary.shown[1].port, 4);
}

TEST(FindingsLog, AModuleThatAnsweredButGaveNotTheRestIsIncomplete) {
  FindingsLog log;
  log.Opened(3, "/dev/pts/3");
  log.Checked(3, "19200,e,8,1", Hear(Frame(kModuleLead, "S01KV500123")), true, kProbeLength);
  EXPECT_EQ(log.findings()[0].kind, FindingKind::Answered);
  // Incomplete takes the place of Answered, and opening the port once more must not undo it.
  log.Incomplete(3);
  log.Opened(3, "/dev/pts/3");  // the information phase opens it again
  EXPECT_EQ(log.findings()[0].kind, FindingKind::Incomplete);
}

struct OpenCase {
  const char* name;
  PortErrorKind error;
  FindingKind kind;
  const char* word;
};

class OpenFindings : public ::testing::TestWithParam<OpenCase> {};

// The reason the open failed settles the finding by itself, as no check ever ran on this port.
TEST_P(OpenFindings, SayWhyAPortDidNotOpen) {
  FindingsLog log;
  log.NotOpened(1, "/dev/x", PortError{GetParam().error, 0});
  EXPECT_EQ(log.findings()[0].kind, GetParam().kind);
  EXPECT_EQ(FindingWord(log.findings()[0].kind), GetParam().word);
}

// Six errors give four findings: the tool's own terminal reads as busy, and an error of no special
// kind reads as refused, like a missing permission.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenFindings,
    ::testing::Values(
        OpenCase{"no_device", PortErrorKind::NoDevice, FindingKind::Missing, "missing"},
        OpenCase{"busy", PortErrorKind::Busy, FindingKind::Busy, "busy"},
        OpenCase{"own_terminal", PortErrorKind::OwnTerminal, FindingKind::Busy, "busy"},
        OpenCase{"permission", PortErrorKind::Permission, FindingKind::Refused, "refused"},
        OpenCase{"other", PortErrorKind::Other, FindingKind::Refused, "refused"},
        OpenCase{"not_a_terminal", PortErrorKind::NotATerminal, FindingKind::NotATerminal,
                 "not-a-terminal"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindingTexts, EveryHintReadsInEachLanguageWithItsSettings) {
  PortFinding finding;
  finding.settings = {"9600,n,8,1"};
  // Walks the enum by number, so it relies on Answered being the last hint; one added after it
  // would not be tested.
  for (int hint = 0; hint <= static_cast<int>(FindingHintId::Answered); ++hint) {
    finding.hint = static_cast<FindingHintId>(hint);
    const std::string en = FindingHint(finding, 0);
    EXPECT_FALSE(en.empty());
    // {s} is the place in a hint where the settings go, and none may be left once they are filled
    // in.
    EXPECT_EQ(en.find("{s}"), std::string::npos) << en;
    // Each Chinese sentence has its own bytes: it encoded, no English stands in for it.
    EXPECT_NE(FindingHint(finding, 1), en) << hint;
    EXPECT_NE(FindingHint(finding, 2), en) << hint;
    EXPECT_NE(FindingHint(finding, 1), FindingHint(finding, 2)) << hint;
  }
}

TEST(FindingTexts, ALineAndTheJsonSayPortWordSettingsBytesAndHint) {
  PortFinding finding;
  finding.port = 4;
  finding.device = "/dev/ttyS3";
  finding.kind = FindingKind::BadCheck;
  finding.hint = FindingHintId::BadCheck;
  finding.settings = {"9600,n,8,1"};
  finding.bytes = 30;
  // Language 0 is English; the same hint text must end both this line and the JSON below.
  EXPECT_EQ(FindingLine(finding, "COM4", 0),
            "COM4: bad-check at 9600,n,8,1, 30 bytes: a device answers at 9600,n,8,1 but its "
            "frames do not check: another kind of device, or a damaged line; check the cable");
  EXPECT_EQ(FindingsJson({finding}, 0).at(0).Str(),
            "{\"port\":4,\"device\":\"/dev/ttyS3\",\"finding\":\"bad-check\",\"settings\":["
            "\"9600,n,8,1\"],\"bytes\":30,\"hint\":\"a device answers at 9600,n,8,1 but its "
            "frames do not check: another kind of device, or a damaged line; check the cable\"}");
  // Its kind is left at the default, which counts as a port without a device, so the note gives it
  // a place in the closing count and no line of its own.
  PortFinding missing;
  missing.port = 1;
  EXPECT_EQ(FindingsNote({finding, missing}, 0),
            FindingLine(finding, "COM4", 0) + "\n1 port without a device");
  // With no findings there is no note at all, not even a count of zero.
  EXPECT_EQ(FindingsNote({}, 0), "");
}

}  // namespace
}  // namespace korvel

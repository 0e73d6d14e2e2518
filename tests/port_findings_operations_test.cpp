// What each port showed, as the operations find it on simulated modules at the serial seam:
// the scan's findings with the frames and pauses it always sent, the message panel's note
// and the journal's line after a failed scan, the presence checks of the other operations,
// and the line check's figures and counts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/json_read.h"
#include "core/line_check.h"
#include "core/main_form.h"
#include "core/operations.h"
#include "tests/support/fake_module_backend.h"
#include "tests/support/journal_text.h"
#include "tests/support/module_contents.h"
#include "tests/support/program_parts.h"
#include "tests/support/recording_controls.h"
#include "tests/support/virtual_clock.h"

namespace korvel {
namespace {

using test::FakeModuleBackend;
using Texts = std::vector<std::string>;

// The fixture runs whole operations against simulated ports and a virtual clock. Scan passes each
// event on to the form and keeps the final result, so a test can compare what the operation
// returned with what the form showed and with what went over the fake wire.
class PortFindings : public testing::Test {
 protected:
  PortFindings() {
    // ports_ and clock_ are taken out of parts before the std::move below hands parts to the
    // Program; afterwards parts no longer gives access to them. The tests use these plain pointers
    // without owning them.
    ProgramParts parts = test::TestParts(dir_, beeps_);
    ports_ = &test::UseFakePorts(parts);
    clock_ = static_cast<test::VirtualClock*>(parts.clock.get());
    parts.face = "window";
    program_ = std::make_unique<Program>(std::move(parts));
    form_ = std::make_unique<MainForm>(*program_, view_);
  }

  // Starts from default faults and lets the caller change single fields. The parameter is a plain
  // function pointer, so only a lambda without captures fits.
  sim::Faults Faulty(void (*set)(sim::Faults&)) {
    sim::Faults faults;
    set(faults);
    return faults;
  }
  // Returns a reference into the given vector, so a finding from a temporary result may be used
  // only within the same expression. When the port is absent the test is marked as failed but goes
  // on, and the static default keeps the returned reference valid.
  const PortFinding& At(const std::vector<PortFinding>& findings, std::int32_t port) {
    for (const PortFinding& finding : findings) {
      if (finding.port == port)
        return finding;
    }
    static const PortFinding none;
    ADD_FAILURE() << "no finding for COM" << port;
    return none;
  }
  // The result is read as soon as ScanModule returns, so the Ended event has to arrive before
  // that. Without one, the caller gets a default result.
  OperationResult Scan(bool locked = true) {
    std::optional<OperationResult> result;
    // A local struct cannot capture the variables around it, so the result and the form come in as
    // references through the constructor.
    struct Keep final : OperationObserver {
      std::optional<OperationResult>& result;
      MainForm& form;
      Keep(std::optional<OperationResult>& r, MainForm& f) : result(r), form(f) {}
      void OnEvent(const OperationEvent& event) override {
        // The form gets the event first; the message panel's note checked by the tests depends on
        // this forwarding.
        form.OnEvent(event);
        if (const auto* ended = std::get_if<event::Ended>(&event.what))
          result = ended->result;
      }
    } keep{result, *form_};
    ScanModule(*program_, keep,
               ScanRequest{.common = RequestOf(*program_), .reach = kFullScan, .locked = locked});
    return result.value_or(OperationResult{});
  }

  // Members are destroyed in reverse order: form_ goes before program_, which it was built on, and
  // both go before the view and the folder.
  test::RecordingControls view_;
  test::TempDir dir_;
  std::shared_ptr<std::vector<test::ToneCall>> beeps_ =
      std::make_shared<std::vector<test::ToneCall>>();
  test::VirtualClock* clock_ = nullptr;
  FakeModuleBackend* ports_ = nullptr;
  std::unique_ptr<Program> program_;
  std::unique_ptr<MainForm> form_;
};

TEST_F(PortFindings, AScanThatFindsNothingSaysWhatEachPortShowedAndSendsWhatItAlwaysSent) {
  // Ports 1 to 5 each get a different defect, so one scan yields five kinds of finding. Ports 6 to
  // 16 are not added and must come out as Missing.
  ports_->AddModule(1, {}, Faulty([](sim::Faults& f) { f.echo = f.silent = true; }));
  ports_->AddModule(2, {}, Faulty([](sim::Faults& f) { f.s01Lead = 0x0A; }));
  ports_->AddModule(3, {}, Faulty([](sim::Faults& f) { f.s01Length = 14; }));
  ports_->AddModule(4, {}, Faulty([](sim::Faults& f) { f.wrongChecksum = true; }));
  ports_->AddSilentPort(5);
  const OperationResult result = Scan();

  // Two tries for each of the five existing ports, in port order, make ten frames, and the clock
  // must show one pause of 50 per frame. Missing ports add neither.
  Texts expected;
  for (int n = 1; n <= 5; ++n)
    expected.insert(expected.end(), 2, "COM" + std::to_string(n) + " S01 19200,e,8,1");
  EXPECT_EQ(ports_->wire(), expected);
  EXPECT_EQ(clock_->OperationPauses(), std::vector<std::uint32_t>(10, 50));

  const std::vector<PortFinding>& findings = result.findings;
  // Five ports that exist plus eleven that do not: each port has a finding, even where nothing
  // could be opened.
  ASSERT_EQ(findings.size(), 16u);
  const std::vector<std::pair<std::int32_t, const char*>> words = {
      {1, "echo"}, {2, "wrong-kind"}, {3, "wrong-length"}, {4, "bad-check"}, {5, "silent"}};
  for (const auto& [port, word] : words) {
    EXPECT_EQ(FindingWord(At(findings, port).kind), word) << port;
    const bool bytesCame = port != 5;
    // Two frames went out with the same setting, yet it is listed once, and only where bytes came
    // back. The silent port lists none.
    EXPECT_EQ(At(findings, port).settings, bytesCame ? Texts{"19200,e,8,1"} : Texts{}) << port;
    EXPECT_EQ(At(findings, port).bytes > 0, bytesCame) << port;
  }
  EXPECT_EQ(At(findings, 1).bytes, 14u);  // its own 7-byte frame, twice
  // The counts add up both tries: 30 is twice 15 bytes, and 28 on the next line is twice the 14
  // set through s01Length.
  EXPECT_EQ(At(findings, 2).bytes, 30u);
  EXPECT_EQ(At(findings, 3).bytes, 28u);
  EXPECT_EQ(At(findings, 4).bytes, 30u);
  for (std::int32_t port = 6; port <= 16; ++port)
    EXPECT_EQ(At(findings, port).kind, FindingKind::Missing);

  // The message panel's note says them; its text, lamp and tone are what they were.
  EXPECT_EQ(view_.Text(InfoPanel::Message), "Module Not Find");
  // The note's first line belongs to the lowest port with something to tell. Ports 6 to 16 do not
  // get a line each; one line counts them, 16 - 5 = 11.
  const std::string note = view_.notes[Control::pnMsg];
  EXPECT_EQ(note.substr(0, note.find('\n')), FindingLine(At(findings, 1), "COM1", 0));
  EXPECT_NE(note.find("\n11 ports without a device"), std::string::npos) << note;

  // The journal's line of the failed scan carries them.
  const std::string journal = test::ReadJournalText(program_->journalFolder()).text;
  // The first journal line is cut out and parsed alone, which proves that it is a complete JSON
  // value by itself.
  const std::optional<JsonValue> line = ParseJson(journal.substr(0, journal.find('\n')));
  ASSERT_TRUE(line) << journal;
  EXPECT_NE(journal.find("\"finding\":\"bad-check\""), std::string::npos) << journal;
  EXPECT_NE(journal.find("\"ports\":[{\"port\":1,"), std::string::npos) << journal;

  // The next operation takes the note away.
  form_->btnBaudRateClick();
  EXPECT_EQ(view_.notes[Control::pnMsg], "");
}

TEST_F(PortFindings, TheNoteFollowsTheLanguage) {
  ports_->AddModule(4, {}, Faulty([](sim::Faults& f) { f.wrongChecksum = true; }));
  Scan();
  const std::string english = view_.notes[Control::pnMsg];
  // No second scan runs here, so the form has to build the note again from the findings it kept.
  // The first 16 bytes must stay the same in both languages.
  form_->btnGBClick();
  EXPECT_NE(view_.notes[Control::pnMsg], english);
  EXPECT_EQ(view_.notes[Control::pnMsg].substr(0, 16), english.substr(0, 16));
}

TEST_F(PortFindings, AModuleThatAnswersButGivesNotItsVersionIsIncompleteAndAScanFoundIsAnswered) {
  ports_->AddModule(2, {}, test::Unanswered({"V01"}));
  EXPECT_EQ(At(Scan().findings, 2).kind, FindingKind::Incomplete);
  EXPECT_EQ(view_.notes[Control::pnMsg], "");  // a module was found: no note

  ports_->AddModule(3);
  // Port 2 still holds the module that leaves V01 unanswered, so the port is set to 3, where a
  // module without faults was added.
  program_->ToolSettings.ScanCommNo = 3;
  const OperationResult found = Scan();
  EXPECT_EQ(At(found.findings, 3).kind, FindingKind::Answered);
  EXPECT_EQ(At(found.findings, 3).settings, Texts{"19200,e,8,1"});
}

TEST_F(PortFindings, ThePresenceCheckOfAnotherOperationSaysWhatItsPortShowed) {
  ports_->AddModule(3, {}, Faulty([](sim::Faults& f) { f.wrongChecksum = true; }));
  program_->ToolSettings.ScanCommNo = 3;
  // No scan has run in this test, so the state that one would leave behind is set by hand.
  program_->ModuleReady = true;
  std::optional<OperationResult> result =
      ClearCustomerRegister(*program_, *form_, RequestOf(*program_));
  ASSERT_TRUE(result);
  // Only the port in use is checked, so there is one finding instead of the scan's sixteen.
  ASSERT_EQ(result->findings.size(), 1u);
  EXPECT_EQ(result->findings[0].kind, FindingKind::BadCheck);
}

struct LineCheckCase {
  const char* name;
  sim::Faults faults;
  // An empty value means that there are no driver counts, which must stay distinct from counts
  // that are zero.
  LineErrors counts;
};

class LineChecks : public PortFindings, public testing::WithParamInterface<LineCheckCase> {};

TEST_P(LineChecks, TimeEachReplyCountWhatWasLostAndReadTheDriversCounts) {
  const LineCheckCase& c = GetParam();
  ports_->AddModule(3, {}, c.faults);
  ports_->SetLineErrors(3, c.counts);
  LineCheckRequest request;
  request.common = RequestOf(*program_);
  request.common.module.port = 3;
  request.count = 40;
  const std::optional<LineCheckResult> checked = CheckModuleLine(*program_, *form_, request);
  ASSERT_TRUE(checked);

  // The same rate and seed repeat the simulator's own sequence of losses, so the expected number
  // is exact. This holds as long as each check takes one draw.
  sim::AnswerLoss loss(c.faults.loseRate, c.faults.seed);
  std::int64_t lost = 0;
  for (int i = 0; i < 40; ++i)
    lost += loss.NextLost() ? 1 : 0;
  EXPECT_TRUE(checked->opened);
  EXPECT_EQ(checked->checks, 40);
  EXPECT_EQ(checked->lost, lost);
  EXPECT_EQ(checked->answered, 40 - lost);
  EXPECT_EQ(checked->damaged, 0);
  const auto figures = FiguresOf(checked->replyMs);
  ASSERT_TRUE(figures);
  const auto delay = static_cast<std::uint32_t>(c.faults.delay.count());
  // With a delay of 40 the smallest time may be 38 and the largest 42. Adding 2 on the left avoids
  // an unsigned subtraction that would wrap for delays below 2.
  EXPECT_GE(figures->min + 2, delay);  // timed from the command's last byte, its pause over
  EXPECT_LE(figures->max, delay + 2);
  EXPECT_EQ(checked->lineErrors, c.counts);
  for (const std::string& frame : ports_->wire())
    EXPECT_EQ(frame, "COM3 S01 19200,e,8,1");
  EXPECT_EQ(ports_->wire().size(), 40u);
}

sim::Faults Lossy(double rate, std::uint32_t seed, int delayMs) {
  sim::Faults faults;
  faults.loseRate = rate;
  faults.seed = seed;
  faults.delay = std::chrono::milliseconds(delayMs);
  return faults;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineChecks,
    testing::Values(LineCheckCase{"delay_not_counted", Lossy(0, 1, 40), std::nullopt},
                    LineCheckCase{
                        "seeded_loss_counted", Lossy(0.25, 7, 10),
                        LineErrorCounts{.framing = 3, .parity = 1, .overrun = 0, .breaks = 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyTimeFigures, NearestRank) {
  EXPECT_FALSE(FiguresOf({}));
  std::vector<std::uint32_t> times;
  // The times go in from 20 down to 1, so FiguresOf has to order them. For 20 values the median is
  // rank 10 and p95 is rank 0.95 × 20 = 19; averaging the middle pair would give 10.5 instead.
  for (std::uint32_t t = 1; t <= 20; ++t)
    times.push_back(21 - t);
  const auto figures = FiguresOf(times);
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->min, 1u);
  EXPECT_EQ(figures->median, 10u);
  EXPECT_EQ(figures->p95, 19u);
  EXPECT_EQ(figures->max, 20u);
}

}  // namespace
}  // namespace korvel

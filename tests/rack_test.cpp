// The rack's core, without ports: the rows following the operations' events, sorting, the
// modules a clear is aimed at and its confirmation, the rack's words in the three languages,
// and the journal's view and export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/journal_view.h"
#include "core/rack.h"
#include "core/utf8.h"
#include "platform/journal_file.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using Texts = std::vector<std::string>;

// Events are fed to a RackModel by hand and the cells it would show are read back as text. In
// RackRows, Tell wraps an event for one port, Found plays a whole successful scan, and Cell and
// Column read the rows through RackCell with the words and the catalogue. Later events build on
// what earlier ones left in a row, so their order within a test matters. Below that, one loop
// holds the word table against its encodings, and RackJournal appends lines to a journal in a
// temporary folder and reads them back through the view and the CSV export.
class RackRows : public testing::Test {
 protected:
  // The model has a row for each of these four ports from the start, with or without a module; the
  // sorting test counts on COM2 being listed although no scan ever ran there.
  RackRows() : model_({1, 2, 3, 4}) {}

  // An event struct converts to EventWhat at the call, so tests name it directly. The row has
  // changed by the time this returns, and the next line may check it.
  void Tell(std::int32_t port, EventWhat what) {
    model_.Apply(OperationEvent{.port = port, .what = std::move(what)});
  }
  // A scan of `port` that finds `serial` at `setting`.
  void Found(std::int32_t port, const std::string& serial, const std::string& setting,
             std::int32_t settingNo) {
    // The events keep a scan's order: begun, a setting tried, probing, the answers, and Ended last
    // with the result.
    Tell(port, event::Began{.kind = OperationKind::Scan});
    Tell(port, event::SettingTried{.index = settingNo, .setting = setting});
    Tell(port, event::Probing{});
    Tell(port, event::SerialRead{.settingNo = settingNo, .serial = serial});
    Tell(port, event::VersionRead{.version = "KORVEL V5 R1.07 "});
    Tell(port, event::CustomerRead{.customer = "VORDA"});
    OperationResult result;
    result.kind = OperationKind::Scan;
    // The result repeats the setting and serial the events told, so the two sources agree about
    // the module.
    result.module = {.port = port, .setting = setting, .settingNo = settingNo};
    result.answered = result.found = true;
    result.success = true;
    result.serial = serial;
    Tell(port, event::Ended{.result = result});
  }
  // Row gives a pointer that is dereferenced unchecked, so `port` must be one the model was built
  // with, 1 to 4.
  std::string Cell(std::int32_t port, RackColumn column, std::int32_t language = 0) const {
    return RackCell(*model_.Row(port), column, words_, catalogue_, language);
  }
  // order() holds indexes into rows(), so the cells come out in sorted order, top to bottom.
  Texts Column(RackColumn column) const {
    Texts cells;
    for (const std::size_t at : model_.order())
      cells.push_back(RackCell(model_.rows()[at], column, words_, catalogue_, 0));
    return cells;
  }

  MessageCatalogue catalogue_;
  RackWords words_;
  RackModel model_;
};

TEST_F(RackRows, FollowAScanFromItsFirstSettingToTheModuleFound) {
  Tell(2, event::Began{.kind = OperationKind::Scan});
  Tell(2, event::SettingTried{.index = 3, .setting = "9600,e,8,1"});
  EXPECT_EQ(Cell(2, RackColumn::State), "working");
  // While the scan runs, the setting being tried carries " ..." behind it; after a find the bare
  // setting stands there.
  EXPECT_EQ(Cell(2, RackColumn::Setting), "9600,e,8,1 ...");
  EXPECT_EQ(Cell(2, RackColumn::LastOperation), "Scan Module");
  EXPECT_EQ(Cell(1, RackColumn::State), "");  // no other row is touched

  // The serial is written in two pieces because a hex escape takes every hex digit that follows:
  // in one piece, the zeros and the 1 would become part of \xC4.
  Found(2,
        "KV5\xC4"
        "0001",
        "9600,e,8,1", 3);
  // Whether a port is free comes by its own event, PortSeen, apart from the operation's events.
  model_.Apply(PortSeen{.port = 2, .presence = PortPresence::Free, .holder = {}});
  EXPECT_EQ(Cell(2, RackColumn::State), "free");
  EXPECT_EQ(Cell(2, RackColumn::Setting), "9600,e,8,1");
  EXPECT_EQ(Cell(2, RackColumn::Serial), "KV5Ä0001");  // the module's bytes as Latin-1
  EXPECT_EQ(Cell(2, RackColumn::Version), "KORVEL V5 R1.07 ");
  // Only the front of the cell is compared; what stands after the outcome is left open.
  EXPECT_TRUE(Cell(2, RackColumn::LastOperation).starts_with("Scan Module: ok "));
  // Twelve bytes are the four characters of the operation's name, three UTF-8 bytes each.
  EXPECT_EQ(Cell(2, RackColumn::LastOperation, 1).substr(0, 12), "扫描模组");
}

TEST_F(RackRows, AScanThatFindsNothingForgetsTheModuleFoundBefore) {
  // The row is filled first, so that the empty cells below show forgetting and not just a row
  // never used.
  Found(3, "AAAA0003", "19200,e,8,1", 5);
  Tell(3, event::Began{.kind = OperationKind::Scan});
  OperationResult none;
  none.kind = OperationKind::Scan;
  none.success = false;
  Tell(3, event::Ended{.result = none});
  EXPECT_EQ(Cell(3, RackColumn::Serial), "");
  EXPECT_EQ(Cell(3, RackColumn::Setting), "");
  // Serial, setting and Found() must go together: TargetsOf aims only at found modules, and a row
  // still counted as found would keep a clear aimed at a module that no longer answers.
  EXPECT_FALSE(model_.Row(3)->Found());
  EXPECT_TRUE(Cell(3, RackColumn::LastOperation).starts_with("Scan Module: failed "));
}

TEST_F(RackRows, ShowWhyAScanFoundNoModuleUntilOneAnswers) {
  Tell(3, event::Began{.kind = OperationKind::Scan});
  OperationResult none;
  none.kind = OperationKind::Scan;
  none.success = false;
  // One result carries findings for two ports but is told to port 3 alone. Row 3 has to pick the
  // finding with its own port number, and row 4 has to stay empty.
  none.findings = {PortFinding{.port = 3,
                               .device = "/dev/ttyUSB2",
                               .kind = FindingKind::BadCheck,
                               .hint = FindingHintId::BadCheck,
                               .settings = {"9600,n,8,1"},
                               .bytes = 30,
                               .openError = std::nullopt},
                   PortFinding{.port = 4,
                               .device = "/dev/ttyUSB3",
                               .kind = FindingKind::Silent,
                               .hint = FindingHintId::Silent,
                               .settings = {},
                               .bytes = 0,
                               .openError = std::nullopt}};
  // FindingHint gives its sentence in the language's encoding, so ToUtf8 needs the same language
  // number. The word "bad-check" in front is the same in both languages.
  Tell(3, event::Ended{.result = none});
  // The word, then the sentence in the language, with the settings where bytes came.
  EXPECT_EQ(Cell(3, RackColumn::Finding),
            "bad-check: " + ToUtf8(FindingHint(none.findings[0], 0), 0));
  EXPECT_NE(Cell(3, RackColumn::Finding).find("9600,n,8,1"), std::string::npos);
  EXPECT_EQ(Cell(3, RackColumn::Finding, 1),
            "bad-check: " + ToUtf8(FindingHint(none.findings[0], 1), 1));
  // The expected texts come from FindingHint too, so this line is what catches a Chinese sentence
  // that equals the English one.
  EXPECT_NE(Cell(3, RackColumn::Finding, 1), Cell(3, RackColumn::Finding, 0));
  EXPECT_EQ(Cell(4, RackColumn::Finding), "");  // another port's finding is not this row's

  Found(3, "AAAA0003", "9600,n,8,1", 1);
  EXPECT_EQ(Cell(3, RackColumn::Finding), "");
}

TEST_F(RackRows, SayWhyAPortIsNotFree) {
  // A failed open marks the port busy without naming a holder; the sighting after it adds the name
  // behind a colon, and that name is not translated.
  Tell(1, event::PortNotOpened{
              .setting = "19200,e,8,1",
              .error = PortError{.kind = PortErrorKind::Busy, .systemError = 16, .detail = {}}});
  EXPECT_EQ(Cell(1, RackColumn::State), "busy");
  model_.Apply(PortSeen{.port = 1, .presence = PortPresence::Busy, .holder = "minicom (pid 42)"});
  EXPECT_EQ(Cell(1, RackColumn::State), "busy: minicom (pid 42)");
  EXPECT_EQ(Cell(1, RackColumn::State, 2), "佔用: minicom (pid 42)");
  model_.Apply(PortSeen{.port = 4, .presence = PortPresence::Missing, .holder = {}});
  EXPECT_EQ(Cell(4, RackColumn::State, 1), "不存在");
}

TEST_F(RackRows, CountCardsAndFlashEachUntilItHasBeenShown) {
  Found(4, "CCCC0004", "19200,e,8,1", 5);
  Tell(4, event::Began{.kind = OperationKind::ReadCards});
  Tell(4, event::Card{.card = {.id = "0A1B2C3D", .time = "t"}, .count = 1});
  EXPECT_TRUE(model_.Row(4)->flashing);
  Tell(4, event::CardShown{});
  EXPECT_FALSE(model_.Row(4)->flashing);
  // No CardShown follows this second card, so the flash is still on when the loop ends and Ended
  // alone has to turn it off.
  Tell(4, event::Card{.card = {.id = "0A1B2C3E", .time = "t"}, .count = 2});
  EXPECT_EQ(Cell(4, RackColumn::Cards), "2  0A1B2C3E");
  OperationResult stopped;
  stopped.kind = OperationKind::ReadCards;
  // With `stopped` set the outcome reads "stopped", neither ok nor failed.
  stopped.stopped = true;
  Tell(4, event::Ended{.result = stopped});
  EXPECT_FALSE(model_.Row(4)->flashing);
  EXPECT_TRUE(Cell(4, RackColumn::LastOperation).starts_with("Read Card: stopped "));
  EXPECT_EQ(Cell(4, RackColumn::Cards), "2  0A1B2C3E");  // kept once the loop is over
}

TEST_F(RackRows, SortByAnyColumnTiesByPort) {
  Found(1, "BBBB0001", "19200,e,8,1", 5);
  Found(3, "AAAA0003", "9600,e,8,1", 3);
  // COM3 and COM4 share a serial, so only the port number can order them.
  Found(4, "AAAA0003", "9600,e,8,1", 3);
  model_.SortBy(RackColumn::Serial, true, words_, catalogue_, 0);
  // COM2 has no serial, and the empty text sorts before any other.
  EXPECT_EQ(Column(RackColumn::Port), (Texts{"COM2", "COM3", "COM4", "COM1"}));
  model_.SortBy(RackColumn::Serial, false, words_, catalogue_, 0);
  // Descending turns the serials round but not the tie: COM3 still stands before COM4.
  EXPECT_EQ(Column(RackColumn::Port), (Texts{"COM1", "COM3", "COM4", "COM2"}));
  Tell(2, event::Card{.card = {.id = "01", .time = "t"}, .count = 10});
  Tell(3, event::Card{.card = {.id = "01", .time = "t"}, .count = 9});
  model_.SortBy(RackColumn::Cards, false, words_, catalogue_, 0);  // 10 above 9: by value
  // COM1 and COM4 have read no cards, so they tie at zero and fall back to port order.
  EXPECT_EQ(Column(RackColumn::Port), (Texts{"COM2", "COM3", "COM1", "COM4"}));
  model_.SortBy(RackColumn::Port, true, words_, catalogue_, 0);
  EXPECT_EQ(Column(RackColumn::Port), (Texts{"COM1", "COM2", "COM3", "COM4"}));
}

TEST_F(RackRows, AimAtTheFoundModulesSelectedAndListThemForTheConfirmation) {
  Found(1, "BBBB0001", "19200,e,8,1", 5);
  Found(3, "AAAA0003", "9600,e,8,1", 3);
  const std::vector<RackTarget> targets = TargetsOf(model_, {1, 2, 3});  // COM2: no module
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[1].port, 3);
  EXPECT_EQ(targets[1].serial, "AAAA0003");
  EXPECT_EQ(targets[1].setting, "9600,e,8,1");
  EXPECT_EQ(ClearConfirmation(targets, words_, 0),
            "Clear the customer register of these modules?\n\nCOM1  BBBB0001\nCOM3  AAAA0003");
  EXPECT_TRUE(TargetsOf(model_, {2, 4}).empty());
  Tell(3, event::Began{.kind = OperationKind::ReadCards});
  // A port with an operation running is left out although its module was found, so a clear is not
  // aimed into a card loop.
  EXPECT_EQ(TargetsOf(model_, {3}).size(), 0u);  // at work already
}

TEST(RackWords, EveryWordIsInEachLanguagesEncodingAndReadsBackAsWritten) {
  const RackWords words;
  // The number serves both as the RackWord and as the index into RackWordTexts, so the table must
  // keep the enum's order.
  for (int at = 0; at < kRackWords; ++at) {
    const RackWord word = static_cast<RackWord>(at);
    const RackWordText& written = RackWordTexts()[static_cast<std::size_t>(at)];
    EXPECT_EQ(words.Bytes(word, 0), written.english);
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass as below 0x80.
    for (const char c : std::string(written.english))
      EXPECT_LT(static_cast<unsigned char>(c), 0x80) << written.english;
    EXPECT_EQ(words.Text(word, 1), written.simplified);
    EXPECT_EQ(words.Text(word, 2), written.traditional);
    // Bytes is the encoded form and Text its UTF-8. If they were equal, the word was not
    // converted, so each Chinese word needs at least one character outside ASCII.
    EXPECT_NE(words.Bytes(word, 1), words.Text(word, 1)) << "not GB2312: " << written.simplified;
    EXPECT_NE(words.Bytes(word, 2), words.Text(word, 2)) << "not Big5: " << written.traditional;
  }
}

// A journal of lines written as the faces write them.
class RackJournal : public testing::Test {
 protected:
  void Line(const std::string& time, const std::string& serial, const std::string& operation,
            const std::string& outcome) {
    JournalEntry entry;
    entry.time = time;
    entry.face = "rack";
    entry.operation = operation;
    entry.port = 3;
    entry.serial = serial;
    entry.outcome = outcome;
    entry.text = "=cmd|' /C calc'!A0";  // a formula a spreadsheet must not run
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(AppendJournalLine(folder(), JournalLine(entry)).has_value());
  }
  std::filesystem::path folder() const { return dir_.path() / "journal"; }

  test::TempDir dir_;
};

TEST_F(RackJournal, ShowsTheNewestFirstFilteredBySerialAndDate) {
  // The lines are written oldest first, so the newest-first order has to come from the view.
  Line("2026-12-16T09:00:00.000+00:00", "AAAA0001", "scan", "ok");
  Line("2026-12-17T09:00:00.000+00:00", "BBBB0002", "clear", "failed");
  Line("2026-12-17T10:00:00.000+00:00", "AAAA0001", "read-cards", "stopped");
  Texts times;
  for (const JournalViewRow& row : ReadJournalView(folder(), {}).rows)
    times.push_back(row.time.substr(0, 13));
  EXPECT_EQ(times, (Texts{"2026-12-17T10", "2026-12-17T09", "2026-12-16T09"}));

  // Each condition drops one line: the serial drops BBBB0002 and the date drops the scan of the
  // 16th, which leaves the stopped card loop.
  const ViewFilter filter = ViewFilterOf("AAAA0001", "2026-12-17T00:00Z");
  ASSERT_TRUE(filter.valid);
  const JournalView view = ReadJournalView(folder(), filter.filter);
  ASSERT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(view.rows[0].port, "COM3");
  EXPECT_EQ(
      JournalViewCell(view.rows[0], JournalViewColumn::Outcome, RackWords(), MessageCatalogue(), 2),
      "已停止");
  EXPECT_EQ(ReadJournalView(folder(), {}, 2).rows.size(), 2u);  // the newest two kept
  EXPECT_FALSE(ViewFilterOf("", "17.12.2026").valid);
  // A date half typed keeps the serial's filter and drops its own until it reads as a date.
  EXPECT_EQ(ReadJournalView(folder(), ShownFilter(ViewFilterOf("AAAA0001", "2026-12"))).rows.size(),
            2u);
  // A complete date stays in force: one row here, against two for the same serial when the date is
  // half typed.
  EXPECT_EQ(ReadJournalView(folder(), ShownFilter(filter)).rows.size(), 1u);
}

TEST_F(RackJournal, ExportsTheFilteredLinesAsCsvThatRunsNoFormula) {
  Line("2026-12-16T09:00:00.000+00:00", "AAAA0001", "scan", "ok");
  Line("2026-12-17T09:00:00.000+00:00", "BBBB0002", "clear", "failed");
  // The CSV goes beside the journal folder, not into it, so it cannot be taken for part of the
  // journal.
  const std::filesystem::path file = dir_.path() / "out.csv";
  // An empty string means the export succeeded; otherwise it is the error's text, as the missing
  // folder at the end shows. The empty date sets no limit.
  ASSERT_EQ(ExportJournalCsv(folder(), ViewFilterOf("BBBB0002", "").filter, file), "");
  std::ifstream in(file, std::ios::binary);
  std::stringstream csv;
  csv << in.rdbuf();
  const std::string text = csv.str();
  EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF\"time\",\"face\",")) << text;
  EXPECT_EQ(text.find("AAAA0001"), std::string::npos);
  EXPECT_NE(text.find("\"BBBB0002\""), std::string::npos);
  // The apostrophe put before the "=" makes a spreadsheet take the cell as text.
  EXPECT_NE(text.find("\"'=cmd|"), std::string::npos);
  // Two line ends: the heading and the one line that passed the filter, each closed by its own.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_NE(ExportJournalCsv(folder(), {}, dir_.path() / "no" / "such" / "x.csv"), "");
}

}  // namespace
}  // namespace korvel

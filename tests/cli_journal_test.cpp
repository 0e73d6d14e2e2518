// The journal through korvel-cli as a process, on simulated modules behind ptys: the lines
// its operations leave (a clear's with the text it wiped), what `journal` prints of them,
// as stored or as CSV, and the ways to leave no line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/json_read.h"
#include "platform/journal_file.h"
#include "platform/registry.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

using Texts = std::vector<std::string>;
using test::CliResult;

constexpr char kCard[] = "0A1B2C3D";

// Splits at each end mark. A mark at the very end adds no empty piece, a last piece without one
// still counts, and empty lines in between are kept: "a\n\nb\n" gives "a", "" and "b". Empty text
// gives no lines, so a size of 1 means there really was output.
std::vector<std::string> LinesOf(const std::string& text, const std::string& end = "\n") {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t cut = text.find(end, start);
    // Without a further mark, cut is npos; the count is then far too large and substr clamps it to
    // the rest of the text.
    lines.push_back(text.substr(start, cut - start));
    start = cut == std::string::npos ? text.size() : cut + end.size();
  }
  return lines;
}

// Gives a field as text so that numbers and strings compare alike (port 4 is "4"). An absent field
// and a stored null stay apart, as "(missing)" and "null", and a failed check shows which it was.
std::string Field(const JsonValue& line, const char* key) {
  const JsonValue* value = line.Field(key);
  if (value == nullptr)
    return "(missing)";
  return value->kind == JsonValue::Kind::Null ? "null" : value->text;
}

// A home folder of its own for each test, with simulated modules that its settings map to port
// numbers. Each command is a new process, so what one run knows of another can come only from the
// files under that home.
class CliJournal : public testing::Test {
 protected:
  // Starts a module and maps port n to its pty. It throws because a gtest ASSERT cannot be used in
  // a function that returns a value. The reference stays good when further modules are added,
  // since the vector holds pointers, but ends with modules_.clear().
  sim::ModuleSimulator& ModuleOn(std::int32_t n, sim::ModuleContent content = {},
                                 sim::Faults faults = {}) {
    auto module = sim::ModuleSimulator::Start(std::move(content), std::move(faults));
    if (!module)
      throw std::runtime_error("no simulated module");
    devices_[n] = module->DevicePath();
    // The whole map is written each time, so ports from earlier calls stay in the settings. No
    // stored scan is given: what a test needs remembered must come from a scan it runs itself.
    test::WriteRegistryFile(settingsFile(), devices_, std::nullopt);
    modules_.push_back(std::move(module));
    return *modules_.back();
  }
  std::filesystem::path settingsFile() const { return home_.path() / "VORDA" / "KORVEL_Tools.reg"; }
  std::filesystem::path journalFile() const { return test::CliJournalFile(home_.path()); }
  CliResult Run(const Texts& arguments, const test::CliStreams& streams = {}) {
    return test::RunCli(arguments, home_.path(), streams);
  }

  // The journal's lines, each read back as JSON.
  std::vector<JsonValue> Journal() const {
    // A line that is not JSON fails the test but is left out of the result, so the positions of
    // the lines after it move up by one.
    std::vector<JsonValue> lines;
    for (const std::string& line : LinesOf(test::FileBytes(journalFile()))) {
      std::optional<JsonValue> json = ParseJson(line);
      EXPECT_TRUE(json) << line;
      if (json)
        lines.push_back(std::move(*json));
    }
    return lines;
  }
  // Lines as another run (or another face) left them.
  void Seed(const Texts& lines) {
    // No command may have run yet, so the folder is made here. Opening the file this way empties
    // it: a second call replaces the lines of the first.
    std::filesystem::create_directories(journalFile().parent_path());
    std::ofstream file(journalFile(), std::ios::binary);
    for (const std::string& line : lines)
      file << line << '\n';
  }

  // Members are destroyed in reverse order, so the simulators end before the home folder is
  // removed.
  test::TempDir home_;
  std::map<std::int32_t, std::string> devices_;
  std::vector<std::unique_ptr<sim::ModuleSimulator>> modules_;
};

// Three separate processes share one home: the scan comes first because the clear and the card
// loop take the customer text and the serial from what it left.
TEST_F(CliJournal, ScanClearAndCardLoopEachLeaveALineAndTheClearKeepsTheTextItWiped) {
  sim::ModuleContent content;
  content.card = kCard;
  const sim::ModuleSimulator& module = ModuleOn(4, content);
  const CliResult scan = Run({"scan"});
  const CliResult clear = Run({"clear", "--yes"});
  const CliResult cards = Run({"read-cards", "--count", "2"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  ASSERT_EQ(clear.status, 0) << clear.err;
  ASSERT_EQ(cards.status, 0) << cards.err;

  const std::vector<JsonValue> lines = Journal();
  // One line for the scan, one for the clear and four for the loop: its start, two cards and its
  // end.
  ASSERT_EQ(lines.size(), 6u);
  const char* operations[] = {"scan",       "clear",      "read-cards",
                              "read-cards", "read-cards", "read-cards"};
  const char* outcomes[] = {"ok", "ok", "started", "card", "card", "ok"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Field(lines[i], "operation"), operations[i]);
    EXPECT_EQ(Field(lines[i], "face"), "cli");
    EXPECT_EQ(Field(lines[i], "outcome"), outcomes[i]);
    EXPECT_EQ(Field(lines[i], "port"), "4");
    EXPECT_EQ(Field(lines[i], "device"), module.DevicePath());
    EXPECT_EQ(Field(lines[i], "setting"), "19200,e,8,1");
    // Each run names the module: the card loop's from the scan that left its port.
    EXPECT_EQ(Field(lines[i], "serial"), "KV500123");
  }
  EXPECT_EQ(Field(lines[0], "customer"), "VORDA DEMO CUSTOMER 0000000042");
  EXPECT_EQ(Field(lines[0], "text"), "Get Module Info Ok. (COM : #4)");
  // The clear read nothing back: the text comes from the scan in the run before.
  EXPECT_EQ(Field(lines[1], "customer_before"), "VORDA DEMO CUSTOMER 0000000042");
  EXPECT_EQ(Field(lines[1], "text"), "Clear Customer Register Ok");
  EXPECT_EQ(Field(lines[5], "cards"), "2");
  // The loop's printed lines and the journal's cards are the same reads.
  const std::vector<std::string> printed = LinesOf(cards.out);
  for (std::size_t i = 3; i < 5; ++i) {
    EXPECT_EQ(Field(lines[i], "card"), kCard);
    EXPECT_EQ(Field(lines[i], "cards"), std::to_string(i - 2));
    EXPECT_EQ(Field(lines[i], "time") + "  " + kCard, printed.at(i - 3));
  }
  const CliResult mine = Run({"journal", "--serial", "KV500123"});
  EXPECT_EQ(LinesOf(mine.out).size(), 6u) << mine.err;
}

// A loop whose device went away ends failed, and its last line says why.
TEST_F(CliJournal, ACardLoopWhoseDeviceWentAwaySaysSoInItsLastLine) {
  sim::ModuleContent content;
  content.card = kCard;
  ModuleOn(4, content);
  ASSERT_EQ(Run({"scan"}).status, 0);
  test::CliProcess loop({"read-cards"}, home_.path());
  // Waiting for a printed card makes sure the loop is past its start and reading when the device
  // goes away.
  ASSERT_TRUE(loop.WaitForOutput(kCard, std::chrono::seconds(10)));
  modules_.clear();  // the simulator ends: its pty goes away
  const CliResult result = loop.Finish(std::chrono::seconds(10));
  EXPECT_EQ(result.status, 1) << result.err;
  const std::vector<JsonValue> lines = Journal();
  // How many cards were read before the device went is a matter of timing, so the count has just a
  // lower bound and the checks look at the last line.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Field(lines.back(), "outcome"), "failed");
  EXPECT_EQ(Field(lines.back(), "text"), "Read Card Error");
  EXPECT_EQ(Field(lines.back(), "error"), "the line takes no more bytes; the device is gone");
}

// SIGKILL in the middle of a loop, as a crash or a power cut: the cards it printed were in
// the journal before they were printed.
TEST_F(CliJournal, AKilledCardLoopKeepsEveryCardItRead) {
  sim::ModuleContent content;
  content.card = kCard;
  ModuleOn(4, content);
  ASSERT_EQ(Run({"scan"}).status, 0);
  test::CliProcess loop({"read-cards"}, home_.path());
  constexpr int kReads = 4;
  // Waits until the card has been printed four times, so at least four reads must be found in the
  // journal after the kill.
  ASSERT_TRUE(loop.WaitForOutput(kCard, std::chrono::seconds(20), kReads));
  loop.Signal(SIGKILL);
  loop.Finish(std::chrono::seconds(10));

  const std::vector<JsonValue> lines = Journal();
  int cards = 0;
  for (const JsonValue& line : lines) {
    if (Field(line, "outcome") == "card") {
      ++cards;
      EXPECT_EQ(Field(line, "serial"), "KV500123");
      // The loop numbers its cards from 1 without a gap, so a lost or doubled line shows here as
      // well as in the total.
      EXPECT_EQ(Field(line, "cards"), std::to_string(cards));
    }
  }
  // More than four is fine: the loop may have read on between the fourth print and the signal.
  EXPECT_GE(cards, kReads);
  EXPECT_EQ(Field(lines.at(1), "outcome"), "started");
  EXPECT_EQ(Field(lines.back(), "outcome"), "card");  // killed: no last line
}

TEST_F(CliJournal, ScanAllLeavesALineForEachPortThatAnswered) {
  ModuleOn(3);
  sim::ModuleContent other;
  other.serial = "BBBB0005";
  ModuleOn(5, other);
  sim::Faults silent;
  silent.silent = true;
  // Port 6 is in the settings and its device exists, but it never answers. It must leave no line
  // and must not turn the command's status into a failure.
  ModuleOn(6, {}, silent);
  const CliResult result = Run({"scan", "--all"});
  ASSERT_EQ(result.status, 0) << result.err;

  const std::vector<JsonValue> lines = Journal();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Field(lines[0], "port"), "3");
  EXPECT_EQ(Field(lines[0], "serial"), "KV500123");
  EXPECT_EQ(Field(lines[1], "port"), "5");
  EXPECT_EQ(Field(lines[1], "serial"), "BBBB0005");
  for (const JsonValue& line : lines) {
    EXPECT_EQ(Field(line, "operation"), "scan");
    EXPECT_EQ(Field(line, "outcome"), "ok");
  }
}

TEST_F(CliJournal, NoJournalAndTheSettingsValueLeaveNoLine) {
  ModuleOn(4);
  const CliResult unjournaled = Run({"--no-journal", "scan"});
  EXPECT_EQ(unjournaled.status, 0) << unjournaled.err;
  EXPECT_FALSE(std::filesystem::exists(journalFile()));
  {
    // The block ends the Registry object before the next process reads the same settings file.
    Registry registry(settingsFile(), RegistryAccess::ReadWrite);
    registry.SetRootKey(RootKey::CurrentUser);
    ASSERT_TRUE(registry.OpenKey("\\Software\\VORDA\\KORVEL_Tools", true));
    registry.WriteInteger("Journal", 0);
  }
  const CliResult turnedOff = Run({"clear", "--yes"});
  EXPECT_EQ(turnedOff.status, 0) << turnedOff.err;
  // This proves something about the setting only because the run before left no file either; a
  // journal from an earlier run would still be there.
  EXPECT_FALSE(std::filesystem::exists(journalFile()));
}

TEST_F(CliJournal, AJournalThatCannotBeWrittenFailsNoCommand) {
  ModuleOn(4);
  std::filesystem::create_directories(test::CliStateHome(home_.path()));
  // A plain file in the folder's place makes the journal fail for any user, whereas permission
  // bits would not stop root. The temporary stream is closed at the end of the statement, before
  // the command starts.
  std::ofstream(journalFile().parent_path()) << "a file where the journal's folder should be";
  const CliResult result = Run({"scan"});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(LinesOf(result.out).front(), "Get Module Info Ok. (COM : #4)");
  // rfind with position 0 tests for a prefix; the system's own reason follows the path and is left
  // open.
  EXPECT_EQ(result.err.rfind("korvel-cli: warning: the journal was not written: " +
                                 journalFile().parent_path().string() + ": ",
                             0),
            0u)
      << result.err;
  EXPECT_EQ(LinesOf(result.err).size(), 1u) << result.err;
}

// Oldest first, on both sides of midnight between the 16th and the 17th. The first and last share
// a serial, so a filter by serial must skip the one in the middle.
const Texts kStored = {
    R"({"time":"2026-12-16T17:59:59.999+01:00","face":"window","operation":"scan","serial":"KV500123","outcome":"ok"})",
    R"({"time":"2026-12-17T08:01:02.123+01:00","face":"cli","operation":"clear","serial":"AAAA0003","outcome":"ok"})",
    R"({"time":"2026-12-17T09:00:00.000+01:00","face":"win32","operation":"clear","serial":"KV500123","outcome":"failed"})",
};

TEST_F(CliJournal, JournalPrintsTheLinesAsStoredFilteredBySerialAndTime) {
  // The runs take local time as UTC, so that a date alone starts at a known moment.
  const char* zone = std::getenv("TZ");
  // The old value is copied, since setenv may make the pointer from getenv invalid.
  const std::optional<std::string> oldZone = zone ? std::optional<std::string>(zone) : std::nullopt;
  ::setenv("TZ", "UTC0", 1);
  std::filesystem::create_directories(journalFile().parent_path());
  // The oldest line goes into journal.1.jsonl and the others into the current file, so the
  // expected order also shows that the older file is printed first.
  std::ofstream(journalFile().parent_path() / "journal.1.jsonl") << kStored[0] << "\n";
  std::ofstream(journalFile()) << kStored[1] << "\n" << kStored[2] << "\n";

  const CliResult all = Run({"journal"});
  const CliResult serial = Run({"journal", "--serial", "KV500123"});
  const CliResult since = Run({"journal", "--since", "2026-12-17"});
  const CliResult sinceTime = Run({"journal", "--since", "2026-12-17T07:30:00Z"});
  const CliResult none = Run({"journal", "--serial", "ZZZZ9999", "--since", "2026-12-17"});
  // The zone is put back before the checks because later tests in this process share the
  // environment.
  if (oldZone)
    ::setenv("TZ", oldZone->c_str(), 1);
  else
    ::unsetenv("TZ");

  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(LinesOf(all.out), kStored);
  EXPECT_EQ(LinesOf(serial.out), (Texts{kStored[0], kStored[2]}));
  // Both times are the journal's own, with their offset; a date alone is local midnight.
  EXPECT_EQ(LinesOf(sinceTime.out), (Texts{kStored[2]}));
  EXPECT_EQ(since.status, 0) << since.err;
  // With the zone set to UTC the date means 2026-12-17T00:00Z. The first line is 16:59:59.999Z on
  // the 16th and drops out.
  EXPECT_EQ(LinesOf(since.out), (Texts{kStored[1], kStored[2]}));
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "");
}

TEST_F(CliJournal, CsvOpensInASpreadsheetWithChineseTextsAndNoFormulaRuns) {
  // Three stored lines give five rows, as the last holds two card reads and its own end. Null and
  // absent fields both become "", inner quotes are doubled, and texts starting with =, +, - or @
  // get a leading apostrophe so a spreadsheet takes them as text. The raw strings marked j contain
  // a bracket followed by a quote, which would end a plain one.
  Seed({R"({"time":"2026-12-17T08:01:02.123+01:00","face":"cli","operation":"clear","port":4,)"
        R"("device":"/dev/pts/9","setting":"19200,e,8,1","new_setting":null,"serial":"KV500123",)"
        R"j("version":"序号 \"1\"","customer":null,"customer_before":"=HYPERLINK(\"http://x\")",)j"
        R"("outcome":"ok","message":37,"text":"Clear Customer Register Ok","error":null,)"
        R"("cards":null,"card":null})",
        R"({"time":"T3","face":"cli","operation":"read-cards","serial":"KV500123",)"
        R"("outcome":"card","cards":7,"card":"=0A1B2C3F"})",
        // As earlier versions wrote a card loop: every card in its one line.
        R"({"time":"2026-12-17T08:02:00.000+01:00","face":"window","operation":"read-cards",)"
        R"("serial":"+44","version":"-1","customer":"@cmd","outcome":"ok","cards":2,)"
        R"("card_reads":[{"card":"0A1B2C3D","time":"T1"},{"card":"0A1B2C3E","time":"T2"}]})"});
  const CliResult csv = Run({"journal", "--csv"});

  EXPECT_EQ(csv.status, 0) << csv.err;
  // The UTF-8 byte order mark lets a spreadsheet recognise the encoding and show the Chinese text
  // properly; the comparison below skips its three bytes.
  ASSERT_EQ(csv.out.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_EQ(
      LinesOf(csv.out.substr(3), "\r\n"),
      (Texts{R"("time","face","operation","port","device","setting","new_setting","serial",)"
             R"("version","customer","customer_before","outcome","message","text","error",)"
             R"("cards","card")",
             R"("2026-12-17T08:01:02.123+01:00","cli","clear","4","/dev/pts/9","19200,e,8,1","",)"
             R"j("KV500123","序号 ""1""","","'=HYPERLINK(""http://x"")","ok","37",)j"
             R"("Clear Customer Register Ok","","","")",
             R"("T3","cli","read-cards","","","","","KV500123","","","","card","","","","7",)"
             R"("'=0A1B2C3F")",
             // One row per card read, whichever way the journal kept it.
             R"("T1","window","read-cards","","","","","'+44","'-1","'@cmd","","card","","","",)"
             R"("1","0A1B2C3D")",
             R"("T2","window","read-cards","","","","","'+44","'-1","'@cmd","","card","","","",)"
             R"("2","0A1B2C3E")",
             R"("2026-12-17T08:02:00.000+01:00","window","read-cards","","","","","'+44","'-1",)"
             R"("'@cmd","","ok","","","","2","")"}));
  EXPECT_EQ(csv.out.back(), '\n');
  // Equal counts mean that no line feed stands without its carriage return.
  EXPECT_EQ(LinesOf(csv.out, "\n").size(), LinesOf(csv.out, "\r\n").size());
}

// Lines that reach a terminal: C1 characters (0x9B is a one-byte CSI) and stray bytes of a
// stored line come out escaped; a damaged line, or one too long to read, is passed over.
TEST_F(CliJournal, JournalPrintsNoControlSequenceAndPassesOverDamagedLines) {
  Seed({"{\"customer\":\"A\u009b2J\xC0\",\"outcome\":\"ok\"}", "{\"cut\":", "not json",
        "{\"customer\":\"" + std::string(kJournalReadLineBound, 'x') + "\"}",
        "{\"outcome\":\"ok\"}"});
  const CliResult result = Run({"journal"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(LinesOf(result.out),
            (Texts{R"({"customer":"A\u009b2J\u00c0","outcome":"ok"})", R"({"outcome":"ok"})"}));
  EXPECT_EQ(result.err, "korvel-cli: warning: 3 damaged lines of the journal passed over\n");
}

// Memory stays bounded (16 MiB) whatever the journal holds: many lines, or the longest line a
// reader takes (an earlier version's card loop), as stored and as CSV. bench/ runs the same on
// a 200 MB journal and a 50 MB line.
TEST_F(CliJournal, JournalReadsAnyJournalInBoundedMemory) {
  // The bound is on the whole process, so a build whose allocator holds freed memory back cannot
  // be measured fairly.
  if (!test::CliMemoryMeasurable())
    GTEST_SKIP() << "a resident size under AddressSanitizer is its quarantine's, not ours";
  constexpr long kBoundKiB = 16 * 1024;
  std::filesystem::create_directories(journalFile().parent_path());
  {
    const std::string line =
        R"({"time":"2026-12-17T08:01:02.123+01:00","face":"cli","operation":"read-cards",)"
        R"("port":4,"serial":"KV500123","outcome":"card","cards":1,"card":"0A1B2C3D"})";
    std::ofstream file(journalFile(), std::ios::binary);
    // At least 48 MiB of short lines, three times the memory bound, so a reader that loaded the
    // file whole would fail.
    for (std::uint64_t size = 0; size < (std::uint64_t{48} << 20); size += line.size() + 1)
      file << line << '\n';
    std::ofstream old(journalFile().parent_path() / "journal.1.jsonl", std::ios::binary);
    const std::string start = R"({"time":"T","operation":"read-cards","card_reads":[)";
    const std::string read = R"({"card":"0A1B2C3D","time":"2026-12-17T08:01:02.123+01:00"})";
    old << start;
    // Builds one line just within the reader's bound. The 2 is for the closing "]}", and each read
    // counts one more for its comma; the first has none, so the line ends at least one byte under
    // the bound.
    for (std::size_t size = start.size() + 2; size + read.size() + 1 <= kJournalReadLineBound;
         size += read.size() + 1)
      old << (size == start.size() + 2 ? "" : ",") << read;
    old << "]}\n";
  }
  // A serial that matches nothing makes the command go through the journal without output to
  // collect.
  const CliResult many = test::RunCliMeasured({"journal", "--serial", "NOMODULE"}, home_.path());
  EXPECT_EQ(many.status, 0) << many.err;
  // No warning means that the longest line was taken as a good one, not passed over as damaged, so
  // the memory figure includes reading it.
  EXPECT_EQ(many.err, "");
  EXPECT_LT(many.peakKiB, kBoundKiB);
  // The CSV has a row for each stored card, so it goes to a file, created empty beforehand,
  // instead of being captured.
  test::CliStreams toFile;
  toFile.out.file = (home_.path() / "journal.csv").string();
  std::ofstream(toFile.out.file).flush();
  const CliResult csv = test::RunCliMeasured({"journal", "--csv"}, home_.path(), toFile);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  EXPECT_LT(csv.peakKiB, kBoundKiB);
}

TEST_F(CliJournal, AJournalThatCannotBeReadIsAFailure) {
  // A folder at the journal's own path exists but cannot be read as a file. That is a failure,
  // unlike a journal that is simply absent, as in the next test.
  std::filesystem::create_directories(journalFile());
  const CliResult result = Run({"journal"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      result.err.rfind("korvel-cli: the journal cannot be read: " + journalFile().string(), 0), 0u)
      << result.err;
}

TEST_F(CliJournal, NothingJournaledYetIsNoFailure) {
  const CliResult result = Run({"journal", "--csv"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(LinesOf(result.out, "\r\n").size(), 1u);  // the heading alone
}

}  // namespace
}  // namespace korvel

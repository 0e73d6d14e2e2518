// The journal on the core alone: simulated modules at the serial seam and the main form over
// recording controls, each operation's line as the journal file holds it afterwards, where a
// wiped customer text comes from, and that a journal that cannot be written leaves the
// operation as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/json_read.h"
#include "core/main_form.h"
#include "core/operations.h"
#include "platform/journal_file.h"
#include "platform/registry.h"
#include "tests/support/fake_module_backend.h"
#include "tests/support/module_contents.h"
#include "tests/support/program_parts.h"
#include "tests/support/recording_controls.h"
#include "tests/support/virtual_clock.h"

namespace korvel {
namespace {

// The simulated module is added on this port, and a line's "port" field then reads "3".
constexpr std::int32_t kModulePort = 3;
// What a scan of a module with default content is expected to read. The trailing blank in the
// version below counts, because fields are compared as whole strings and nothing is trimmed.
constexpr char kCustomer[] = "VORDA DEMO CUSTOMER 0000000042";
constexpr char kVersion[] = "KORVEL V5 R1.07 ";

// A field as a line shows it: the text itself, a number's digits, "null", a list's items
// (a card list by its ids) joined by commas.
std::string Shown(const JsonValue* value) {
  // A key that is absent shows differently from a key holding null, so a row expecting "null" also
  // proves that the field was written.
  if (value == nullptr)
    return "(missing)";
  switch (value->kind) {
    case JsonValue::Kind::Null:
      return "null";
    case JsonValue::Kind::List: {
      std::string items;
      // The comma depends on whether text has been gathered yet: ids A and B give "A,B", and an
      // empty list gives "". An item without a "card" text shows as "?" instead of being dropped,
      // so the number of items stays visible.
      for (const JsonValue& item : value->items)
        items += (items.empty() ? "" : ",") + item.TextField("card").value_or("?");
      return items;
    }
    // A number 3 and a text "3" both show as "3" here, so comparisons made through this function
    // don't check the JSON type. The literal comparison in
    // HoldsEveryFieldInOrderWithNullsAndEscapes covers the quoting.
    default:
      return value->text;
  }
}

// One expectation: a key of the line and the text Shown must give for it.
struct Field {
  const char* key;
  std::string value;
};

// Owns the program under test and everything around it. Start may run again inside a test to
// replace the program with one built from other parts; the temporary folder, the controls and the
// list of beeps stay the same across such a restart.
class JournalTest : public testing::Test {
 protected:
  JournalTest() { Start(test::TestParts(dir_, beeps_)); }

  // The program and the form over the recording controls, the window's way.
  void Start(ProgramParts parts) {
    // On a second Start the old form still refers to the old program, so it has to go before the
    // assignment to program_ destroys that program.
    form_.reset();
    parts.face = "window";
    // The fake ports go into the parts before these are moved into the program. Each Start yields
    // new fake ports, so a module has to be added after the last Start, not before it.
    ports_ = &test::UseFakePorts(parts);
    program_ = std::make_unique<Program>(std::move(parts));
    program_->link().SetMessagePump([this] { view_.ProcessMessages(); });
    form_ = std::make_unique<MainForm>(*program_, view_);
  }
  MainForm& form() { return *form_; }

  // Only computes the path and creates nothing, so a test can check that the folder doesn't exist.
  std::filesystem::path journalFolder() const { return test::StateFolder(dir_) / "korvel-tools"; }

  // Every line of the journal, each read back as JSON.
  std::vector<JsonValue> Lines() const {
    // Reads the file afresh on each call, so it can also be used while an operation is still
    // running. With no journal file the stream fails to open, the loop never runs and the result
    // is empty.
    std::vector<JsonValue> lines;
    std::ifstream file(journalFolder() / kJournalFileName, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
      std::optional<JsonValue> json = ParseJson(line);
      // A line that doesn't parse fails the test but doesn't end it. It is left out of the result,
      // so the counts the callers check come out short as well.
      EXPECT_TRUE(json) << "not JSON: " << line;
      if (json)
        lines.push_back(std::move(*json));
    }
    return lines;
  }

  // Checks just the fields it is given and ignores the others. The checks are EXPECTs, so one run
  // reports every field that differs, each with its key.
  void ExpectFields(const JsonValue& line, const std::vector<Field>& fields) {
    for (const Field& field : fields)
      EXPECT_EQ(Shown(line.Field(field.key)), field.value) << field.key;
  }

  test::RecordingControls view_;
  test::TempDir dir_;
  std::shared_ptr<std::vector<test::ToneCall>> beeps_ =
      std::make_shared<std::vector<test::ToneCall>>();
  // Borrowed, not owned: set by Start, and pointing at the fake ports of the current program.
  test::FakeModuleBackend* ports_ = nullptr;
  // Declared before form_, so that it is destroyed after the form that works on it.
  std::unique_ptr<Program> program_;
  std::unique_ptr<MainForm> form_;
};

// A row names what differs from a scan that finds the module on COM3 at 19200,e,8,1.
struct JournalCase {
  const char* name;
  bool module = true;  // a module on COM3
  sim::ModuleContent content = {};
  sim::Faults faults = {};
  // The first scan also puts its frames on the wire, and stopAfter counts those too.
  bool scannedFirst = false;          // a scan found it before; that scan's line comes first
  Control button = Control::btnScan;  // the click that runs the operation
  // Set just before the click. The BaudRateChange row picks 7 and expects the new setting
  // 38400,e,8,1.
  std::int32_t listIndex = 5;
  // Zero means the pump hook never clicks, as for every operation but the card loop.
  int cardsToRead = 0;                                  // the card loop ends after this many cards
  std::optional<std::size_t> stopAfter = std::nullopt;  // a stop once this many frames went out
  // Leaves out the line of a preceding scan, which scannedFirst accounts for.
  std::size_t linesBefore = 0;  // lines the operation writes before its last (a loop's cards)
  // Only the fields this row is about; the test body checks those that are the same for all rows.
  std::vector<Field> expected = {};
};

// googletest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const JournalCase& c, std::ostream* os) {
  *os << c.name;
}

// Customer text with two bytes above 0x7F. The journal must hold them as UTF-8: the single byte C9
// becomes C3 89, and DC becomes C3 9C. A hex escape swallows every hex digit that follows it; here
// a blank and an "L" end the two escapes.
sim::ModuleContent Latin1Customer() {
  sim::ModuleContent content;
  content.customerText = "CAF\xC9 M\xDCLLER 000000000000000000";
  return content;
}

class JournalLines : public JournalTest, public testing::WithParamInterface<JournalCase> {};

// Sets up the module, optionally scans, runs one click and checks the last line of the journal.
// The number of lines and the exact list of keys are checked as well, so an extra line or an extra
// field fails the row.
TEST_P(JournalLines, SayWhatTheOperationDidAndNothingElse) {
  const JournalCase& c = GetParam();
  if (c.module)
    ports_->AddModule(kModulePort, c.content, c.faults);
  if (c.scannedFirst)
    form().btnScanClick();
  view_.listIndex = c.listIndex;
  // The card loop runs inside its click, so it can only be ended from the pump, by a second click
  // on the same button. Waiting until the flash is over lets the last card finish first; the count
  // then equals cardsToRead.
  view_.onPump = [&] {
    if (c.cardsToRead > 0 && view_.flashes == c.cardsToRead && !view_.flashing)
      form().btnReadCardClick();
  };

  // The stop condition looks at all frames sent so far, including those of the first scan. With
  // stopAfter = 4, the scan's three frames and the clear's "S01" reach the limit, so the stop
  // comes before the wiping command goes out. Without a stopAfter the condition is never true.
  test::RunClick(form(), view_, c.button,
                 [&] { return c.stopAfter && ports_->wire().size() >= *c.stopAfter; });

  const std::vector<JsonValue> lines = Lines();
  // An ASSERT, because lines.back() below needs at least one line. For the card loop with two
  // cards the sum is 2 + 3 = 5: the scan, the start, two cards and the end.
  ASSERT_EQ(lines.size(), (c.scannedFirst ? 2u : 1u) + c.linesBefore);
  const JsonValue& line = lines.back();
  // Compared in order, so a field added to the journal line has to be added here at the same
  // position.
  std::vector<std::string> names{"time",    "face",     "operation",       "port",
                                 "device",  "setting",  "new_setting",     "serial",
                                 "version", "customer", "customer_before", "outcome",
                                 "message", "text",     "error",           "cards",
                                 "card"};
  // A failed scan says what each port showed.
  if (Shown(line.Field("operation")) == "scan" && Shown(line.Field("outcome")) == "failed")
    names.push_back("ports");
  EXPECT_EQ(line.names, names);
  // Local time with exactly three decimals and a numeric offset such as +01:00; a time ending in
  // "Z" doesn't match.
  EXPECT_TRUE(std::regex_match(Shown(line.Field("time")),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")))
      << Shown(line.Field("time"));
  EXPECT_EQ(Shown(line.Field("face")), "window");
  // The fake ports have no device behind them.
  EXPECT_EQ(Shown(line.Field("device")), "null");
  // Holds for the failed and stopped rows too: a module that doesn't answer shows in "outcome" and
  // "message", while "error" stays null.
  EXPECT_EQ(Shown(line.Field("error")), "null");
  ExpectFields(line, c.expected);
}

// Rows differ from the default scan only in what they name. The clears that failed or were stopped
// still expect customer_before, so the old text has to be known before the wiping command is sent,
// not after it succeeds. The function at the end turns each name into part of the test's name, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, JournalLines,
    testing::Values(JournalCase{.name = "ScanThatFoundTheModule",
                                .expected = {{"operation", "scan"},
                                             {"outcome", "ok"},
                                             {"port", "3"},
                                             {"setting", "19200,e,8,1"},
                                             {"new_setting", "null"},
                                             {"serial", "KV500123"},
                                             {"version", kVersion},
                                             {"customer", kCustomer},
                                             {"customer_before", "null"},
                                             {"message", "19"},
                                             {"text", "Get Module Info Ok. (COM : #3)"},
                                             {"cards", "null"},
                                             {"card", "null"}}},
                    JournalCase{
                        .name = "ScanKeepsTheModulesBytesAsLatin1",
                        .content = Latin1Customer(),
                        .expected = {{"customer", "CAF\u00C9 M\u00DCLLER 000000000000000000"}}},
                    JournalCase{.name = "ScanThatFoundNothing",
                                .module = false,
                                .expected = {{"operation", "scan"},
                                             {"outcome", "failed"},
                                             {"port", "null"},
                                             {"setting", "null"},
                                             {"serial", "null"},
                                             {"version", "null"},
                                             {"message", "21"},
                                             {"text", "Module Not Find"}}},
                    JournalCase{.name = "ScanWithoutTheCustomerText",
                                .faults = test::Unanswered({"G06"}),
                                .expected = {{"outcome", "failed"},
                                             {"port", "3"},
                                             {"serial", "KV500123"},
                                             {"version", "null"},
                                             {"customer", "null"},
                                             {"message", "20"},
                                             {"text", "Get Module Info Error. (COM : #3)"}}},
                    JournalCase{.name = "BaudRateChange",
                                .scannedFirst = true,
                                .button = Control::btnBaudRate,
                                .listIndex = 7,
                                .expected = {{"operation", "set-baud"},
                                             {"outcome", "ok"},
                                             {"port", "3"},
                                             {"setting", "19200,e,8,1"},
                                             {"new_setting", "38400,e,8,1"},
                                             {"serial", "KV500123"},
                                             {"version", kVersion},
                                             {"customer", "null"},
                                             {"customer_before", "null"},
                                             {"message", "33"},
                                             {"text", "Set Module BaudRate Ok"}}},
                    JournalCase{.name = "ClearKeepsTheTextItWiped",
                                .scannedFirst = true,
                                .button = Control::btnClear,
                                .expected = {{"operation", "clear"},
                                             {"outcome", "ok"},
                                             {"serial", "KV500123"},
                                             {"customer", "null"},
                                             {"customer_before", kCustomer},
                                             {"message", "37"},
                                             {"text", "Clear Customer Register Ok"}}},
                    JournalCase{.name = "ClearTheModuleDidNotAnswer",
                                .faults = test::Unanswered({"F06"}),
                                .scannedFirst = true,
                                .button = Control::btnClear,
                                .expected = {{"outcome", "failed"},
                                             {"serial", "KV500123"},
                                             {"customer_before", kCustomer},
                                             {"message", "38"},
                                             {"text", "Clear Customer Register Error"}}},
                    JournalCase{.name = "ClearBeforeAnyScan",
                                .button = Control::btnClear,
                                .expected = {{"operation", "clear"},
                                             {"outcome", "failed"},
                                             {"port", "null"},
                                             {"setting", "null"},
                                             {"serial", "null"},
                                             {"customer_before", "null"},
                                             {"message", "1"},
                                             {"text", "Start Scan Module!"}}},
                    JournalCase{.name = "ClearStoppedBeforeItsCommand",
                                .scannedFirst = true,
                                .button = Control::btnClear,
                                .stopAfter = 4,  // the scan's three frames and the clear's "S01"
                                .expected = {{"outcome", "stopped"},
                                             {"serial", "KV500123"},
                                             {"customer_before", kCustomer},
                                             {"message", "null"},
                                             {"text", "null"}}},
                    JournalCase{.name = "CardLoopWithTwoCards",
                                .content = test::ContentWithCard("0A1B2C3D"),
                                .scannedFirst = true,
                                .button = Control::btnReadCard,
                                .cardsToRead = 2,
                                .linesBefore = 3,  // its start and its two cards
                                .expected = {{"operation", "read-cards"},
                                             {"outcome", "ok"},
                                             {"serial", "KV500123"},
                                             {"version", kVersion},
                                             {"message", "30"},
                                             {"text", "Read Card Ok"},
                                             {"cards", "2"},
                                             {"card", "null"}}}),
    [](const testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

// Pins the written form byte by byte: the order of keys, numbers without quotes, null for what was
// not set, and the newline that ends the line.
TEST(JournalLine, HoldsEveryFieldInOrderWithNullsAndEscapes) {
  JournalEntry entry;
  entry.time = "2026-12-17T08:01:02.123+01:00";
  entry.face = "cli";
  entry.operation = "read-cards";
  entry.port = 5;
  entry.device = "/dev/ttyUSB0";
  entry.setting = "38400,e,8,1";
  entry.serial = "KV500123";
  entry.outcome = "card";
  entry.cards = 1;
  entry.card = "0A\u009b2J";
  // Set last but expected between "customer" and "outcome": the order in the line doesn't follow
  // the order of assignment.
  entry.customerBefore = "A \"quoted\"\ttext";
  EXPECT_EQ(JournalLine(entry),
            R"({"time":"2026-12-17T08:01:02.123+01:00","face":"cli","operation":"read-cards",)"
            R"("port":5,"device":"/dev/ttyUSB0","setting":"38400,e,8,1","new_setting":null,)"
            R"("serial":"KV500123","version":null,"customer":null,)"
            R"("customer_before":"A \"quoted\"\ttext","outcome":"card","message":null,)"
            R"("text":null,"error":null,"cards":1,"card":"0A\u009b2J"})"
            "\n");
}

// Texts no module sends and no user types, yet a line must stay within its bound: each is
// cut at a character's end and marked, and the line still reads back.
TEST(JournalLine, StaysWithinItsBoundWhateverItsTextsHold) {
  JournalEntry entry;
  entry.time = "2026-12-17T08:01:02.123+01:00";
  entry.face = "cli";
  entry.operation = "scan";
  entry.outcome = "failed";
  entry.device = "/dev/" + std::string(100000, 'd');
  // Shows that the bound applies to the text as written, not as held: 30000 bytes here become
  // 180000 once escaped.
  entry.error = std::string(30000, '\x01');  // six bytes each as written
  entry.customer = std::string(20000, 'c') + "\u5e8f";
  entry.version = "KORVEL V5 R1.07 ";
  const std::string line = JournalLine(entry);
  // The size includes the closing newline.
  EXPECT_LE(line.size(), kJournalLineBound);
  const std::optional<JsonValue> json = ParseJson(line);
  ASSERT_TRUE(json);
  // A short text next to the oversized ones is left whole and unmarked.
  EXPECT_EQ(json->TextField("version"), "KORVEL V5 R1.07 ");
  for (const char* field : {"device", "error", "customer"}) {
    const std::string text = json->TextField(field).value_or("");
    EXPECT_TRUE(text.ends_with("\u2026")) << field;
    // Guards against meeting the bound by throwing nearly everything away: a useful part of each
    // text has to remain.
    EXPECT_GT(text.size(), 300u) << field;
  }
  EXPECT_TRUE(json->TextField("device")->starts_with("/dev/ddd"));
  // A line within the bound keeps its texts whole.
  entry.device = "/dev/" + std::string(20000, 'd');
  // The other long texts have to go, or the line would still be over the bound. The device is now
  // 20005 bytes and stays whole, although a customer text of 20003 bytes was cut above: what
  // counts is the length of the whole line, not a limit for each text.
  entry.error.reset();
  entry.customer.reset();
  EXPECT_EQ(ParseJson(JournalLine(entry))->TextField("device"), entry.device);
}

// The card loop's lines as it runs: its start, each card as it is read, then its end; each
// names the port and the module, so a look for the module's serial number finds its cards.
TEST_F(JournalTest, TheCardLoopLeavesItsStartEachCardAndItsEnd) {
  ports_->AddModule(kModulePort, test::ContentWithCard("0A1B2C3D"));
  form().btnScanClick();
  // How many lines the journal held when each card was first seen flashing.
  std::vector<std::size_t> linesAtCard;
  view_.onPump = [&] {
    // The pump may run many times during one flash; comparing with the number of flashes records
    // each card once. At the first card the journal holds the scan, the start and that card, hence
    // 3.
    if (view_.flashing && linesAtCard.size() < static_cast<std::size_t>(view_.flashes))
      linesAtCard.push_back(Lines().size());
    if (view_.flashes == 3 && !view_.flashing)
      form().btnReadCardClick();
  };
  form().btnReadCardClick();

  const std::vector<JsonValue> lines = Lines();
  // The scan, the start, three cards and the end.
  ASSERT_EQ(lines.size(), 6u);
  // Each card was in the journal while it was still shown.
  EXPECT_EQ(linesAtCard, (std::vector<std::size_t>{3, 4, 5}));
  // The same card is read three times and gets a line each time, with "cards" counting up; repeats
  // are not merged. Only the card lines name a card, while the end line repeats the total.
  const std::vector<std::vector<Field>> expected = {
      {{"outcome", "started"},
       {"message", "28"},
       {"text", "Read Card"},
       {"cards", "0"},
       {"card", "null"}},
      {{"outcome", "card"}, {"message", "null"}, {"cards", "1"}, {"card", "0A1B2C3D"}},
      {{"outcome", "card"}, {"cards", "2"}, {"card", "0A1B2C3D"}},
      {{"outcome", "card"}, {"cards", "3"}, {"card", "0A1B2C3D"}},
      {{"outcome", "ok"}, {"message", "30"}, {"cards", "3"}, {"card", "null"}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // Skips lines[0], which belongs to the scan.
    const JsonValue& line = lines[i + 1];
    ExpectFields(line, expected[i]);
    ExpectFields(line, {{"operation", "read-cards"},
                        {"port", "3"},
                        {"setting", "19200,e,8,1"},
                        {"serial", "KV500123"},
                        {"version", kVersion},
                        {"error", "null"}});
  }
}

// A program that never scanned the module (korvel-cli, one command a run) finds what its last
// scan read in the journal: the newest successful scan of that serial number.
TEST_F(JournalTest, ClearTakesTheWipedTextFromTheLastScanOfThatModuleInTheJournal) {
  // Builds the line an earlier run would have left. The version differs from the simulated
  // module's, so it shows later where the clear got it from.
  auto scanLine = [](const char* serial, const char* customer, const char* outcome) {
    JournalEntry entry;
    entry.face = "cli";
    entry.operation = "scan";
    entry.serial = serial;
    entry.version = "OLD VERSION";
    entry.customer = customer;
    entry.outcome = outcome;
    return JournalLine(entry);
  };
  // Oldest first, as a journal grows. Each line catches a different wrong choice: the first match
  // would give "FIRST TEXT", ignoring the outcome "NOT READ IN FULL", and ignoring the serial
  // number "ELSE".
  for (const std::string& line :
       {scanLine("KV500123", "FIRST TEXT", "ok"), scanLine("KV500123", "LAST TEXT", "ok"),
        scanLine("KV500123", "NOT READ IN FULL", "failed"), scanLine("OTHER001", "ELSE", "ok")})
    ASSERT_TRUE(AppendJournalLine(journalFolder(), line).has_value());
  ports_->AddModule(kModulePort);
  // Stands in for a scan: the port and the ready flag are set by hand, so the program holds no
  // customer text of its own. Without them the clear would end with "Start Scan Module!".
  program_->ToolSettings.ScanCommNo = kModulePort;
  program_->ModuleReady = true;

  form().btnClearClick();

  const std::vector<JsonValue> lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  // "OLD VERSION" can only come from the seeded lines, since the module itself reports another
  // version.
  ExpectFields(lines.back(), {{"operation", "clear"},
                              {"outcome", "ok"},
                              {"serial", "KV500123"},
                              {"version", "OLD VERSION"},
                              {"customer_before", "LAST TEXT"}});
}

// With an empty journal and no scan there is no source for the text or the version. Both are null,
// and the clear itself still succeeds.
TEST_F(JournalTest, ClearOfAModuleNoScanReadKeepsNoText) {
  ports_->AddModule(kModulePort);
  program_->ToolSettings.ScanCommNo = kModulePort;
  program_->ModuleReady = true;
  form().btnClearClick();

  const std::vector<JsonValue> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  ExpectFields(lines.back(), {{"outcome", "ok"}, {"version", "null"}, {"customer_before", "null"}});
}

TEST_F(JournalTest, TheSettingsValueJournal0TurnsItOff) {
  {
    // The inner block closes the registry before LoadSettings reads the value back.
    Registry registry(program_->registryFile(), RegistryAccess::ReadWrite);
    registry.SetRootKey(RootKey::CurrentUser);
    ASSERT_TRUE(registry.OpenKey("\\Software\\VORDA\\KORVEL_Tools", true));
    registry.WriteInteger("Journal", 0);
  }
  // The fixture built the program before the value existed, so the settings have to be loaded
  // again.
  program_->LoadSettings();
  EXPECT_FALSE(program_->JournalOn);
  ports_->AddModule(kModulePort);
  form().btnScanClick();

  EXPECT_TRUE(program_->ModuleReady);
  // Turned off means that not even the folder is made, while the scan above still succeeds.
  EXPECT_FALSE(std::filesystem::exists(journalFolder()));
}

// The counterpart of the test above: after loading settings that hold no "Journal" value, the
// journal is on.
TEST_F(JournalTest, WithoutTheValueItIsOn) {
  program_->LoadSettings();
  EXPECT_TRUE(program_->JournalOn);
}

// A folder the journal cannot be made in: the operation ends as it always does, and one
// line on standard error says why there is no line.
TEST_F(JournalTest, AJournalThatCannotBeWrittenFailsNoOperation) {
  const std::filesystem::path blocked = dir_.path() / "blocked";
  // The temporary stream closes at the end of this statement, leaving an ordinary file. No folder
  // can be created beneath a file, whatever rights the test runs with.
  std::ofstream(blocked) << "a file where the journal's folder should be";
  const std::filesystem::path folder = blocked / "korvel-tools";
  ProgramParts parts = test::TestParts(dir_, beeps_);
  parts.journalFolder = folder;
  // Replaces the fixture's program and its fake ports, so the module is added only afterwards.
  Start(std::move(parts));
  ports_->AddModule(kModulePort);

  testing::internal::CaptureStderr();
  form().btnScanClick();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(program_->ModuleReady);
  // Exactly one lamp, and it shows success: the failed write adds no second signal and no error
  // box.
  EXPECT_EQ(view_.lamps, std::vector<Outcome>{Outcome::Success});
  EXPECT_TRUE(view_.errors.empty());
  EXPECT_EQ(view_.Text(InfoPanel::Message), "Get Module Info Ok. (COM : #3)");
  // rfind with position 0 is a test for "starts with". The system's reason follows the folder and
  // varies, so only the fixed part is compared.
  EXPECT_EQ(err.rfind("korvel-tools: warning: the journal was not written: " + folder.string(), 0),
            0u)
      << err;
  // One newline means one warning for the operation, kept on a single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace korvel

// korvel-tools.exe --rack under Wine, end to end: simulated modules on ptys mapped as COM
// ports (tests/windows/window/wine_rack_bench.h), the rack window worked from outside by
// korvel-win-driver.exe, and what reached each module, what the window shows, the journal and
// Wine's registry checked from here. One run through every part, as a technician's session
// goes: each part starts from the window as the part before left it.
// Wine does not enforce a share mode of 0 on a pty: a port another program holds opens here
// all the same, so the busy port the Linux rack test shows cannot be shown under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/rack_look.h"
#include "core/rack_session.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"
#include "tests/windows/window/wine_rack_bench.h"

namespace korvel::win32 {
namespace {

using namespace std::chrono_literals;

class WineRackRun : public WineRack {
 protected:
  // The run's parts, in order.
  void FindAll();
  void ClearTwo();
  void ReadCardsOnThree();
  void JournalView();
  void ExportCsv();
  void Languages();
  void CloseDuringCardLoops();
};

// Find all from F5, what the table then shows of each port, Ctrl+A and the sort.
void WineRackRun::FindAll() {
  Steps steps = FindAllSteps();
  for (const Shown& cell : FoundCells())
    steps.insert(steps.end(), {"cell", kTable, cell.port, Column(cell.column)});
  std::string everyPort;
  for (const std::int32_t port : RackPorts())
    everyPort += (everyPort.empty() ? "COM" : ",COM") + std::to_string(port);
  steps.insert(steps.end(),
               {"cell", kTable, "COM6", Column(RackColumn::LastOperation), "shot-of", "rack",
                session_.WindowsPath("rack-en.png"), "key", "rack", "ctrl+a", "wait-selected",
                kTable, everyPort, "10", "heading", kTable, Column(RackColumn::Serial)});
  // A click on the serial numbers' heading sorts by them, a second turns the order round.
  for (int click = 0; click < 2; ++click)
    steps.insert(steps.end(), {"click-heading", kTable, Column(RackColumn::Serial), "column",
                               kTable, "0", "heading", kTable, Column(RackColumn::Serial)});
  const DriverResult found = Drive(steps);
  EXPECT_EQ(found.Value("rack"), "KORVEL V5 Rack");
  EXPECT_EQ(found.Value("rack.chkEverySetting"), "1");
  EXPECT_EQ(found.Value("rack.cmbBaudRate"), "19200,e,8,1");
  for (const Shown& cell : FoundCells())
    EXPECT_EQ(found.Value(std::string(cell.port) + "." + Column(cell.column)), cell.text)
        << cell.port << " column " << Column(cell.column);
  EXPECT_TRUE(
      found.Value("COM6." + Column(RackColumn::LastOperation)).starts_with("Scan Module: failed"));
  // Each port got exactly the sweep korvel-cli scan --all --no-lock sends it.
  EXPECT_EQ(test::WireOf(*modules_[1]), test::SweptTo(0));
  EXPECT_EQ(test::WireOf(*modules_[2]), test::SweptTo(2));
  EXPECT_EQ(test::WireOf(*modules_[4]), test::SweptTo(10));
  EXPECT_EQ(found.Value("selected"), everyPort);
  EXPECT_EQ(found.Value("heading"), Heading(RackColumn::Serial, 0));
  EXPECT_EQ(found.Value("sort"), "none");
  EXPECT_TRUE(found.Value("column").ends_with("|COM1|COM2|COM3|COM4")) << found.Value("column");
  EXPECT_EQ(found.Value("sort#2"), "up");
  EXPECT_TRUE(found.Value("column#2").starts_with("COM4|COM3|COM2|COM1|"))
      << found.Value("column#2");
  EXPECT_EQ(found.Value("sort#3"), "down");
}

void WineRackRun::ClearTwo() {
  // A cancel sends nothing.
  const std::size_t framesBefore = modules_[1]->Frames().size();
  Drive({"select", kTable, "COM1", "click", "rack.btnClear", "confirm", "cancel", "10"});
  EXPECT_EQ(modules_[1]->Frames().size(), framesBefore);
  // CCCC0003 now stands on COM2, where the rack found BBBB0002: it is asked who it is and
  // left alone.
  session_.MapPort(2, modules_[3]->DevicePath());
  const DriverResult cleared = Drive({"select",
                                      kTable,
                                      "COM1,COM2",
                                      "click",
                                      "rack.btnClear",
                                      "confirm",
                                      "ok",
                                      "10",
                                      "wait-cell",
                                      kTable,
                                      "COM1",
                                      Column(RackColumn::LastOperation),
                                      "Clear Customer Register: ok*",
                                      kStepSeconds,
                                      "wait-cell",
                                      kTable,
                                      "COM2",
                                      Column(RackColumn::LastOperation),
                                      "Clear Customer Register: failed*",
                                      kStepSeconds});
  EXPECT_EQ(cleared.Value("confirm"),
            "Clear the customer register of these modules?\\n\\nCOM1  AAAA0001\\nCOM2  BBBB0002");
  EXPECT_EQ(modules_[1]->CustomerText(), std::string(30, '*'));
  EXPECT_EQ(modules_[3]->CustomerText(), "VORDA DEMO CUSTOMER 0000000042");
  EXPECT_EQ(test::Commands(*modules_[3]).back(), "S01");
  session_.MapPort(2, modules_[2]->DevicePath());
}

void WineRackRun::ReadCardsOnThree() {
  const std::vector<std::pair<std::string, std::string>> reading = {
      {"COM1", "AAAA0001"}, {"COM2", "BBBB0002"}, {"COM4", "DDDD0004"}};
  Steps steps = {"select", kTable, "COM1,COM2,COM4", "click", "rack.btnReadCard"};
  for (const auto& [port, serial] : reading)
    steps.insert(steps.end(),
                 {"wait-count", kTable, port, Column(RackColumn::Cards), "3", kStepSeconds});
  steps.insert(steps.end(), {"click", "rack.btnStop"});
  for (const auto& [port, serial] : reading)
    steps.insert(steps.end(), {"wait-cell", kTable, port, Column(RackColumn::LastOperation),
                               "Read Card: stopped*", kStepSeconds, "cell", kTable, port,
                               Column(RackColumn::Cards)});
  steps.insert(steps.end(), {"cell", kTable, "COM3", Column(RackColumn::Cards)});
  const DriverResult read = Drive(steps);
  for (const auto& [port, serial] : reading) {
    // The count as the loop's end left it: the wait printed it first, the cell second.
    const std::string counted = read.Value(port + "." + Column(RackColumn::Cards) + "#2");
    EXPECT_GE(std::atol(counted.c_str()), 3) << port << ": " << counted;
    EXPECT_TRUE(counted.ends_with("  " + CardOf(serial))) << port << ": " << counted;
  }
  EXPECT_EQ(read.Value("COM3." + Column(RackColumn::Cards)), "");
  EXPECT_EQ(test::Commands(*modules_[2]).back(), "A00F");
}

// The journal newest first, then one module's lines alone, and those from a date on.
void WineRackRun::JournalView() {
  const DriverResult shown =
      Drive({"click", "rack.btnJournal", "wait-shown", "journal", "10", "rows", kJournalList,
             "set-text", "journal.edtSerial", "BBBB0002", "rows", kJournalList, "column",
             kJournalList, "2", "column", kJournalList, "3"});
  // A date half typed filters nothing out yet; a date after every line leaves none.
  const DriverResult dated =
      Drive({"set-text", "journal.edtDate", "2026-1", "rows", kJournalList, "set-text",
             "journal.edtDate", "2999-01-01", "rows", kJournalList, "set-text", "journal.edtDate",
             "", "rows", kJournalList});
  EXPECT_EQ(dated.Value("rows"), shown.Value("rows#2"));
  EXPECT_EQ(dated.Value("rows#2"), "0");
  EXPECT_EQ(dated.Value("rows#3"), shown.Value("rows#2"));
  EXPECT_EQ(shown.Value("rows"), std::to_string(Journal().size()));
  const std::string ports = shown.Value("column"), serials = shown.Value("column#2");
  EXPECT_FALSE(serials.empty());
  EXPECT_EQ(serials.find_first_not_of("BBBB0002|"), std::string::npos) << serials;
  EXPECT_EQ(ports.find_first_not_of("COM2|"), std::string::npos) << ports;
  EXPECT_EQ(shown.Value("rows#2"),
            std::to_string(std::count(serials.begin(), serials.end(), '|') + 1));
}

// Export CSV... through the save dialog: the same bytes as korvel-cli journal --csv over the
// same journal with the same filter.
void WineRackRun::ExportCsv() {
  const std::string csv = session_.WindowsPath("rack-journal.csv");
  Drive({"click", "journal.btnExportCsv", "save-as", csv, kStepSeconds, "wait-text",
         "journal.pnNote", "Exported: " + csv, "10", "key", "journal", "esc", "wait-hidden",
         "journal", "10"});
  test::TempDir home;
  const std::filesystem::path journal = test::CliJournalFile(home.path());
  std::filesystem::create_directories(journal.parent_path());
  std::ofstream(journal, std::ios::binary) << session_.JournalText();
  const test::CliResult cli =
      test::RunCli({"journal", "--csv", "--serial", "BBBB0002"}, home.path());
  ASSERT_EQ(cli.status, 0) << cli.err;
  EXPECT_EQ(session_.OutputFile("rack-journal.csv"), cli.out);
  EXPECT_NE(cli.out.find("\"rack\",\"read-cards\",\"2\""), std::string::npos) << cli.out;
}

// Each language relabels the window at once, its table and buttons, and is saved.
void WineRackRun::Languages() {
  const struct {
    std::int32_t index;
    const char* button;
    const char* flag;
    const char* shot;
  } languages[] = {{1, "rack.ChineseGB", "ChineseGB", "rack-gb.png"},
                   {2, "rack.ChineseBIG5", "ChineseBIG5", "rack-big5.png"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.flag);
    const std::string title = words_.Text(RackWord::Title, language.index),
                      serial = Column(RackColumn::Serial),
                      shot = session_.WindowsPath(language.shot);
    Steps steps = {"click", language.button, "wait-text", "rack", title, "10"};
    steps.insert(steps.end(),
                 {"heading", kTable, serial, "text", "rack.btnFindAll", "text", "rack.English",
                  "cell", kTable, "COM1", serial, "shot-of", "rack", shot});
    const DriverResult shown = Drive(steps);
    EXPECT_EQ(shown.Value("heading"), Heading(RackColumn::Serial, language.index));
    EXPECT_EQ(shown.Value("rack.btnFindAll"),
              words_.Text(RackWord::FindAll, language.index) + kFindAllKey);
    EXPECT_EQ(shown.Value("rack.English"), "English");
    EXPECT_EQ(shown.Value("COM1." + Column(RackColumn::Serial)), "AAAA0001");  // the rows stay
    EXPECT_EQ(session_.Setting("LanguageFlag"), language.flag);
  }
  // Each screenshot shows its own language, not the one before it.
  const std::string en = session_.OutputFile("rack-en.png"),
                    gb = session_.OutputFile("rack-gb.png"),
                    big5 = session_.OutputFile("rack-big5.png");
  EXPECT_FALSE(en.empty());
  EXPECT_NE(en, gb);
  EXPECT_NE(gb, big5);
}

// Closed in the middle of two card loops: each loop stops between two exchanges and journals
// its end, and the program ends with every port given back.
void WineRackRun::CloseDuringCardLoops() {
  const std::size_t before = Journal().size();
  Drive({"select",
         kTable,
         "COM1,COM3",
         "click",
         "rack.btnReadCard",
         "wait-count",
         kTable,
         "COM1",
         Column(RackColumn::Cards),
         "1",
         kStepSeconds,
         "wait-count",
         kTable,
         "COM3",
         Column(RackColumn::Cards),
         "1",
         kStepSeconds,
         "close",
         "rack",
         "wait-hidden",
         "rack",
         kStepSeconds});
  EXPECT_EQ(session_.WaitTool(30s), 0);
  const std::vector<JsonValue> lines = Journal();
  std::map<std::string, std::string> ended;
  for (std::size_t i = before; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].TextField("face"), kRackFaceName);
    const std::string outcome = lines[i].TextField("outcome").value_or("");
    if (outcome != "started" && outcome != "card")
      ended[lines[i].TextField("serial").value_or("")] = outcome;
  }
  EXPECT_EQ(ended,
            (std::map<std::string, std::string>{{"AAAA0001", "stopped"}, {"CCCC0003", "stopped"}}));
  for (const int port : {1, 3}) {
    std::string why;
    EXPECT_TRUE(test::DeviceFree(modules_[port]->DevicePath(), why)) << why;
  }
}

TEST_F(WineRackRun, FindsClearsReadsCardsShowsTheJournalInThreeLanguagesAndGivesThePortsBack) {
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(session_.StartTool({"--rack"}));
  FindAll();
  ClearTwo();
  ReadCardsOnThree();
  JournalView();
  ExportCsv();
  Languages();
  CloseDuringCardLoops();
  // Nothing remembered: the main window's port and setting stay as they were.
  EXPECT_EQ(session_.Setting("ScanCommNo"), "0x7");
  EXPECT_EQ(session_.Setting("ScanBaudRate"), "19200,n,8,1");
  std::cout << "the rack window end to end under Wine: "
            << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                started)
                   .count()
            << " s\n";
}

// Sixteen modules, one on each port, at the six settings without parity.
class WineRackOnSixteen : public WineRack {
 protected:
  static std::string SerialOf(int n) {
    return "RACK00" + std::string(n < 10 ? "0" : "") + std::to_string(n);
  }
  static int SettingOf(int n) { return 2 * ((n * 5) % 6); }
  void PlaceModules() override {
    for (int n = 1; n <= 16; ++n)
      PlaceModule(n, SerialOf(n), SettingOf(n));
  }
};

TEST_F(WineRackOnSixteen, FindAllFindsEveryModuleAtItsOwnSetting) {
  ASSERT_TRUE(session_.StartTool({"--rack"}));
  Steps steps = {"wait-shown", "rack", "60", "click", "rack.btnFindAll"};
  for (int n = 1; n <= 16; ++n)
    steps.insert(steps.end(),
                 {"wait-cell", kTable, "COM" + std::to_string(n), Column(RackColumn::LastOperation),
                  "Scan Module: ok*", kSweepSeconds, "cell", kTable, "COM" + std::to_string(n),
                  Column(RackColumn::Setting)});
  steps.insert(steps.end(), {"column", kTable, Column(RackColumn::Serial), "shot-of", "rack",
                             session_.WindowsPath("rack-sixteen.png"), "close", "rack",
                             "wait-hidden", "rack", kStepSeconds});
  const DriverResult found = Drive(steps);
  std::string serials;
  for (int n = 1; n <= 16; ++n) {
    serials += (n > 1 ? "|" : "") + SerialOf(n);
    EXPECT_EQ(found.Value("COM" + std::to_string(n) + "." + Column(RackColumn::Setting)),
              test::SettingText(SettingOf(n)))
        << n;
  }
  EXPECT_EQ(found.Value("column"), serials);
  EXPECT_EQ(session_.WaitTool(30s), 0);
}

}  // namespace
}  // namespace korvel::win32

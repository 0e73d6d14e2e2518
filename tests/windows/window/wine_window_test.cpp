// korvel-tools.exe under Wine, end to end: a simulated module on a pty mapped as COM3,
// the window worked from outside by korvel-win-driver.exe, and what reached the wire,
// what the window shows and what Wine's registry holds checked from here.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/catalogue.h"
#include "core/commands.h"
#include "core/json_read.h"
#include "core/messages.h"
#include "core/utf8.h"
#include "link/module_link.h"
#include "platform/line_setting.h"
#include "tests/support/module_ports.h"
#include "tests/windows/window/wine_session.h"
#include "tools/module_sim/module_simulator.h"

namespace korvel::win32 {
namespace {

using namespace std::chrono_literals;
using test::Commands;

constexpr char kCard[] = "0A1B2C3D";
// Far more than one line's write takes, even on a loaded machine.
constexpr auto kJournalWait = 10s;

// A module as korvel-module-sim plays it, at a setting without parity: Wine may drop
// the parity on a pty, and the test must not depend on whether it does.
std::unique_ptr<sim::ModuleSimulator> StartModule() {
  sim::ModuleContent content;
  content.setting = "19200,n,8,1";
  content.card = kCard;
  return sim::ModuleSimulator::Start(content);
}

class WineWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!session_.Ready(why_)) {
      if (std::getenv("KORVEL_REQUIRE_WINE") != nullptr)
        FAIL() << why_;
      GTEST_SKIP() << why_;
    }
    ASSERT_TRUE(session_.StartDisplay()) << "Xvfb gave no display";
    module_ = StartModule();
    ASSERT_NE(module_, nullptr);
    session_.ResetPorts();
    session_.ResetSettings();
    session_.ResetJournal();
    session_.MapPort(3, module_->DevicePath());
    // Remembered from an earlier run: the line setting, no port.
    session_.StoreSetting("ScanBaudRateNo", "REG_DWORD", "4");
    session_.StoreSetting("ScanBaudRate", "REG_SZ", "19200,n,8,1");
  }

  // The journal's lines, each read back as JSON, once there are `count` of them: the line is
  // written just after the window is enabled again, which is what the driver waits for.
  std::vector<JsonValue> Journal(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + kJournalWait;
    std::string text = session_.JournalText();
    while (std::count(text.begin(), text.end(), '\n') < static_cast<std::ptrdiff_t>(count) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      text = session_.JournalText();
    }
    return JsonLines(text);
  }

  // Message `row` in `language` as the window shows it.
  std::string Text(int row, std::int32_t language) const {
    return ToUtf8(catalogue_.Message(row, language), language);
  }
  std::string Shown(const std::string& bytes, std::int32_t language) const {
    return ToUtf8(bytes, language);
  }

  WineSession session_;
  std::string why_;
  const MessageCatalogue catalogue_;
  std::unique_ptr<sim::ModuleSimulator> module_;
};

TEST_F(WineWindow, ScanClearReadCardLanguageAndRestartOnTheRememberedPort) {
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(session_.StartTool());
  const std::string found = Text(msg::kModuleInfoOk, 0) + " : #3)";
  const DriverResult scan = session_.Drive({"wait-window", "60",
                                            "text",        "frmModule",
                                            "checked",     "chkLock",
                                            "click",       "btnScan",
                                            "wait-text",   "pnMsg",
                                            found,         "60",
                                            "text",        "pnSerial",
                                            "text",        "pnVersion",
                                            "text",        "pnCustomer",
                                            "enabled",     "frmModule",
                                            "shot",        session_.WindowsPath("window-en.png")});
  ASSERT_EQ(scan.status, 0) << scan.output;
  EXPECT_EQ(scan.Value("frmModule"), Text(msg::kTitle, 0));
  EXPECT_EQ(scan.Value("chkLock"), "1");
  EXPECT_EQ(scan.Value("pnSerial"),
            Shown(FieldText(catalogue_.Message(msg::kSerialLabel, 0), "KV500123"), 0));
  EXPECT_EQ(scan.Value("pnVersion"),
            Shown(FieldText(catalogue_.Message(msg::kVersionLabel, 0), "KORVEL V5 R1.07 "), 0));
  EXPECT_EQ(scan.Value("pnCustomer"), Shown(FieldText(catalogue_.Message(msg::kCustomerLabel, 0),
                                                      "VORDA DEMO CUSTOMER 0000000042"),
                                            0));
  EXPECT_EQ(scan.Value("frmModule#2"), "1");  // enabled again after the scan
  // The sweep with the lock box checked: the remembered setting only, COM1 and COM2 first.
  EXPECT_EQ(Commands(*module_), (std::vector<std::string>{"S01", "V01", "G06"}));
  EXPECT_EQ(test::ToolSettingsOf(*module_), (std::vector<std::string>(3, "19200,n,8,1")));
  EXPECT_EQ(session_.Setting("ScanCommNo"), "0x3");
  EXPECT_EQ(session_.Setting("ScanBaudRateNo"), "0x4");
  EXPECT_EQ(session_.Setting("ScanBaudRate"), "19200,n,8,1");
  // The journal in the user's local application data names the face.
  const std::vector<JsonValue> scanned = Journal(1);
  ASSERT_EQ(scanned.size(), 1u) << session_.JournalText();
  EXPECT_EQ(scanned[0].TextField("face"), "win32");
  EXPECT_EQ(scanned[0].TextField("operation"), "scan");
  EXPECT_EQ(scanned[0].TextField("outcome"), "ok");
  EXPECT_EQ(scanned[0].TextField("serial"), "KV500123");
  EXPECT_EQ(scanned[0].TextField("setting"), "19200,n,8,1");

  // Clear Customer Register: the presence check, then the clear command on the same line.
  module_->ClearFrames();
  const DriverResult clear = session_.Drive({"click", "btnClear", "wait-text", "pnMsg",
                                             Text(msg::kClearOk, 0), "30", "enabled", "frmModule"});
  ASSERT_EQ(clear.status, 0) << clear.output;
  EXPECT_EQ(clear.Value("frmModule"), "1");
  const std::vector<std::string> clearing = Commands(*module_);
  ASSERT_EQ(clearing.size(), 2u);
  EXPECT_EQ(clearing[0], "S01");
  EXPECT_EQ(clearing[1].substr(0, 3), "F06");
  EXPECT_EQ(module_->CustomerText(), sim::kClearedCustomerText);
  // The text the clear wiped stays in the journal.
  const std::vector<JsonValue> cleared = Journal(2);
  ASSERT_EQ(cleared.size(), 2u) << session_.JournalText();
  EXPECT_EQ(cleared[1].TextField("operation"), "clear");
  EXPECT_EQ(cleared[1].TextField("customer_before"), "VORDA DEMO CUSTOMER 0000000042");

  // Read Card runs until the button is pressed again; the other controls wait meanwhile.
  module_->ClearFrames();
  const DriverResult cards = session_.Drive({"click",
                                             "btnReadCard",
                                             "wait-text",
                                             "pnMsg",
                                             Shown(CardIdText(kCard), 0),
                                             "30",
                                             "wait-text",
                                             "btnReadCard",
                                             Text(msg::kCancelReadCard, 0),
                                             "10",
                                             "enabled",
                                             "btnScan",
                                             "enabled",
                                             "btnExit",
                                             "click",
                                             "btnReadCard",
                                             "wait-text",
                                             "btnReadCard",
                                             Text(msg::kReadCard, 0),
                                             "30",
                                             "enabled",
                                             "btnExit"});
  ASSERT_EQ(cards.status, 0) << cards.output;
  EXPECT_EQ(cards.Value("btnScan"), "0");
  EXPECT_EQ(cards.Value("btnExit"), "0");
  EXPECT_EQ(cards.Value("btnExit#2"), "1");
  const std::vector<std::string> reads = Commands(*module_);
  // Reader frames only, one after another until the second press.
  ASSERT_GE(reads.size(), 1u);
  EXPECT_EQ(reads, std::vector<std::string>(reads.size(), "A00F"));
  // The loop's start, each card as it was read and its end, each naming the module.
  const std::vector<JsonValue> loop = Journal(5);
  ASSERT_GE(loop.size(), 5u) << session_.JournalText();
  EXPECT_EQ(loop[2].TextField("outcome"), "started");
  EXPECT_EQ(loop[3].TextField("outcome"), "card");
  EXPECT_EQ(loop[3].TextField("card"), kCard);
  EXPECT_EQ(loop.back().TextField("outcome"), "ok");
  for (std::size_t i = 2; i < loop.size(); ++i) {
    EXPECT_EQ(loop[i].TextField("operation"), "read-cards");
    EXPECT_EQ(loop[i].TextField("serial"), "KV500123");
  }

  // A language button relabels at once and is saved.
  const DriverResult language =
      session_.Drive({"click",
                      "btnGB",
                      "wait-text",
                      "pnSerial",
                      Shown(BlankSerialText(catalogue_.Message(msg::kSerialLabel, 1)), 1),
                      "10",
                      "text",
                      "lblBaudRate",
                      "text",
                      "btnScan",
                      "shot",
                      session_.WindowsPath("window-gb.png"),
                      "click",
                      "btnBIG5",
                      "wait-text",
                      "frmModule",
                      Text(msg::kTitle, 2),
                      "10",
                      "wait-text",
                      "pnSerial",
                      Shown(BlankSerialText(catalogue_.Message(msg::kSerialLabel, 2)), 2),
                      "10",
                      "shot",
                      session_.WindowsPath("window-big5.png"),
                      "click",
                      "btnGB",
                      "wait-text",
                      "frmModule",
                      Text(msg::kTitle, 1),
                      "10",
                      "click",
                      "btnExit",
                      "wait-gone",
                      "30"});
  ASSERT_EQ(language.status, 0) << language.output;
  EXPECT_EQ(language.Value("lblBaudRate"), Text(msg::kBaudRateLabel, 1) + ":");
  EXPECT_EQ(language.Value("btnScan"), Text(msg::kScanModule, 1));
  EXPECT_EQ(session_.WaitTool(30s), 0);
  EXPECT_EQ(session_.Setting("LanguageFlag"), "ChineseGB");
  // Each screenshot shows its own language, not the one before it.
  const std::string en = session_.OutputFile("window-en.png"),
                    gb = session_.OutputFile("window-gb.png"),
                    big5 = session_.OutputFile("window-big5.png");
  EXPECT_NE(en, gb);
  EXPECT_NE(gb, big5);

  // A restart opens in Chinese and asks the remembered COM3 before any other port.
  auto other = StartModule();
  ASSERT_NE(other, nullptr);
  session_.MapPort(1, other->DevicePath());
  module_->ClearFrames();
  ASSERT_TRUE(session_.StartTool());
  const DriverResult again = session_.Drive(
      {"wait-window", "60", "text", "frmModule", "click", "btnScan", "wait-text", "pnMsg",
       Text(msg::kModuleInfoOk, 1) + " : #3)", "60", "click", "btnExit", "wait-gone", "30"});
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(again.Value("frmModule"), Text(msg::kTitle, 1));
  EXPECT_EQ(Commands(*module_), (std::vector<std::string>{"S01", "V01", "G06"}));
  EXPECT_TRUE(Commands(*other).empty());
  EXPECT_EQ(session_.WaitTool(30s), 0);
  std::cout << "end to end under Wine: "
            << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                started)
                   .count()
            << " s\n";
}

// A scan that finds no module leaves what each port showed in the message panel's tooltip,
// read through the tooltip window; the next operation takes it away again.
TEST_F(WineWindow, AFailedScanSaysWhatEachPortShowedInTheMessagePanelsTooltip) {
  sim::ModuleContent content;
  content.setting = "19200,n,8,1";
  sim::Faults faults;
  faults.wrongChecksum = true;
  module_ = sim::ModuleSimulator::Start(content, faults);
  ASSERT_NE(module_, nullptr);
  session_.MapPort(3, module_->DevicePath());
  ASSERT_TRUE(session_.StartTool());
  const DriverResult run = session_.Drive({"wait-window",
                                           "60",
                                           "note",
                                           "pnMsg",
                                           "click",
                                           "btnScan",
                                           "wait-text",
                                           "pnMsg",
                                           Text(msg::kModuleNotFind, 0),
                                           "120",
                                           "note",
                                           "pnMsg",
                                           "click",
                                           "btnBaudRate",
                                           "wait-text",
                                           "pnMsg",
                                           Text(msg::kStartScanModule, 0),
                                           "30",
                                           "note",
                                           "pnMsg",
                                           "click",
                                           "btnExit",
                                           "wait-gone",
                                           "30"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.Value("pnMsg"), "");  // none before the scan
  const std::string note = run.Value("pnMsg#3");
  // Other ports may have a device of Wine's own (COM1 on a serial port of the machine).
  EXPECT_NE(note.find("COM3: bad-check at 19200,n,8,1, 30 bytes: a device answers at 19200,n,8,1 "
                      "but its frames do not check: another kind of device, or a damaged line; "
                      "check the cable"),
            std::string::npos)
      << note;
  EXPECT_NE(note.find("ports without a device"), std::string::npos) << note;
  EXPECT_EQ(run.Value("pnMsg#5"), "");  // the refusal that followed cleared it
  EXPECT_EQ(session_.WaitTool(30s), 0);
}

// An earlier version, run without elevation, left its settings where Windows put them.
TEST_F(WineWindow, SettingsOnlyInTheVirtualStoreChooseThePortTheScanTriesFirst) {
  session_.ResetSettings();
  const SettingsStore store = SettingsStore::VirtualStore;
  session_.StoreSetting("ScanCommNo", "REG_DWORD", "3", store);
  session_.StoreSetting("ScanBaudRateNo", "REG_DWORD", "4", store);
  session_.StoreSetting("ScanBaudRate", "REG_SZ", "19200,n,8,1", store);
  session_.StoreSetting("LanguageFlag", "REG_SZ", "ChineseGB", store);
  auto other = StartModule();
  ASSERT_NE(other, nullptr);
  session_.MapPort(1, other->DevicePath());
  ASSERT_TRUE(session_.StartTool());
  const DriverResult scan = session_.Drive(
      {"wait-window", "60", "wait-text", "frmModule", Text(msg::kTitle, 1), "10", "click",
       "btnScan", "wait-text", "pnMsg", Text(msg::kModuleInfoOk, 1) + " : #3)", "60", "click",
       "btnExit", "wait-gone", "30"});
  ASSERT_EQ(scan.status, 0) << scan.output;
  // The remembered COM3 at the remembered setting answers at once: COM1 hears nothing.
  EXPECT_EQ(Commands(*module_), (std::vector<std::string>{"S01", "V01", "G06"}));
  EXPECT_EQ(test::ToolSettingsOf(*module_), (std::vector<std::string>(3, "19200,n,8,1")));
  EXPECT_TRUE(Commands(*other).empty());
  EXPECT_EQ(session_.WaitTool(30s), 0);
}

// Where each control sits in its parent's client area at 96 dpi: left, top, width, height.
struct Placement {
  const char* name;
  const char* rect;
};
constexpr Placement kPlacements[] = {
    {.name = "frmModule", .rect = "0,0,459,425"},  // the client area
    {.name = "btnScan", .rect = "8,88,441,41"},
    {.name = "pnSerial", .rect = "8,48,169,33"},
    {.name = "lblBaudRate", .rect = "8,141,217,22"},
    {.name = "cmbBaudRate", .rect = "232,136,193,28"},  // closed
    {.name = "btnBaudRate", .rect = "8,166,441,43"},
    {.name = "pnVersion", .rect = "184,48,265,33"},
    {.name = "pnMsg", .rect = "8,4,441,40"},
    {.name = "shComm", .rect = "406,8,23,20"},  // inside pnMsg
    {.name = "tmrBusy", .rect = "<none>"},      // a timer, no window
    {.name = "btnExit", .rect = "8,376,441,41"},
    {.name = "btnEng", .rect = "8,344,137,24"},
    {.name = "btnGB", .rect = "152,344,145,24"},
    {.name = "btnBIG5", .rect = "304,344,145,24"},
    {.name = "pnCustomer", .rect = "8,216,441,28"},
    {.name = "btnClear", .rect = "8,248,441,41"},
    {.name = "chkLock", .rect = "432,140,17,17"},
    {.name = "btnReadCard", .rect = "8,296,441,41"},
};

TEST_F(WineWindow, TheSeventeenControlsSitWhereTheLayoutPutsThem) {
  ASSERT_TRUE(session_.StartTool());
  std::vector<std::string> steps = {"wait-window", "60"};
  for (const Placement& place : kPlacements)
    steps.insert(steps.end(), {"rect", place.name});
  steps.insert(steps.end(), {"click", "btnExit", "wait-gone", "30"});
  const DriverResult shown = session_.Drive(steps);
  ASSERT_EQ(shown.status, 0) << shown.output;
  for (const Placement& place : kPlacements)
    EXPECT_EQ(shown.Value(place.name), place.rect) << place.name;
  EXPECT_EQ(session_.WaitTool(30s), 0);
}

// One line of the probe: a setting and its DCB fields as GetCommState read them back.
struct ReadBack {
  std::string setting;
  unsigned long baud = 0;
  int parity = -1, byteSize = -1, stopBits = -1, parityCheck = -1;
};

std::vector<ReadBack> ReadBacks(const std::string& output) {
  std::vector<ReadBack> lines;
  std::istringstream in(output);
  for (ReadBack line; in >> line.setting >> line.baud >> line.parity >> line.byteSize >>
                      line.stopBits >> line.parityCheck;)
    lines.push_back(line);
  return lines;
}

TEST_F(WineWindow, EachLineSettingReadsBackFromThePortAfterOpen) {
  const DriverResult probe = session_.Probe({"--line-states", "3"});
  ASSERT_EQ(probe.status, 0) << probe.output;
  const std::vector<ReadBack> lines = ReadBacks(probe.output);
  ASSERT_EQ(lines.size(), LineSettingTable.size()) << probe.output;
  constexpr int kNoParity = 0, kEvenParity = 2, kOneStopBit = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto expected = ParseLineSetting(LineSettingTable[i]);
    ASSERT_TRUE(expected.has_value());
    const bool even = expected->parity == Parity::Even;
    EXPECT_EQ(lines[i].setting, LineSettingTable[i]);
    EXPECT_EQ(lines[i].baud, expected->baud) << LineSettingTable[i];
    EXPECT_EQ(lines[i].byteSize, 8) << LineSettingTable[i];
    EXPECT_EQ(lines[i].stopBits, kOneStopBit) << LineSettingTable[i];
    // Wine reads the parity back from the pty's PARENB, which Linux's pty driver always
    // clears: there even parity reads back as none. The module's side below sees it.
    if (!even)
      EXPECT_EQ(lines[i].parity, kNoParity) << probe.output;
    else
      EXPECT_TRUE(lines[i].parity == kEvenParity || lines[i].parity == kNoParity) << probe.output;
  }
  // The module's side of the line: each setting as it reached the wire, parity included
  // (the parity check Wine sets for even parity, which the pty keeps).
  EXPECT_EQ(test::ToolSettingsOf(*module_),
            std::vector<std::string>(LineSettingTable.begin(), LineSettingTable.end()));
}

// The driver's "top=" lines: each shown top-level window of the tool, sorted.
std::vector<std::string> TopLevels(const DriverResult& result) {
  std::vector<std::string> windows;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("top=", 0) == 0)
      windows.push_back(line.substr(4));
  }
  std::sort(windows.begin(), windows.end());
  return windows;
}

TEST_F(WineWindow, TheTaskbarEntryReadsTheApplicationTitleAndMinimisesAndRestoresTheWindow) {
  ASSERT_TRUE(session_.StartTool());
  const DriverResult shown = session_.Drive(
      {"wait-window", "60", "wait-text", "frmModule", Text(msg::kTitle, 0), "10", "top-levels"});
  ASSERT_EQ(shown.status, 0) << shown.output;
  // One entry, the hidden application window's, which owns the main window.
  EXPECT_EQ(TopLevels(shown),
            (std::vector<std::string>{
                "TApplication|KORVEL V5 Tools|taskbar=1|owner=-",
                "TfrmModule|" + Text(msg::kTitle, 0) + "|taskbar=0|owner=TApplication"}))
      << shown.output;

  // Its minimize box takes the application down; the taskbar entry brings it back, and
  // minimises it again.
  const DriverResult cycle = session_.Drive(
      {"minimize", "frmModule",   "wait-gone",   "10",          "iconic",      "application",
       "visible",  "application", "restore",     "application", "wait-window", "10",
       "iconic",   "application", "minimize",    "application", "wait-gone",   "10",
       "restore",  "application", "wait-window", "10",          "iconic",      "frmModule",
       "click",    "btnExit",     "wait-gone",   "30"});
  ASSERT_EQ(cycle.status, 0) << cycle.output;
  EXPECT_EQ(cycle.Value("application"), "1");    // minimised with the window
  EXPECT_EQ(cycle.Value("application#2"), "1");  // its taskbar entry still there
  EXPECT_EQ(cycle.Value("application#3"), "0");  // restored
  EXPECT_EQ(cycle.Value("frmModule"), "0");      // the window itself never minimised
  EXPECT_EQ(session_.WaitTool(30s), 0);
}

}  // namespace
}  // namespace korvel::win32

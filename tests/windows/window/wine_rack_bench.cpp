/*
 * Builds the bench the rack tests run on, together with the driver steps and expected cells they
 * share. SetUp has PlaceModules, which a test class may override, fill modules_ and devices_, then
 * clears the session's state and maps each entry to its COM port. A test then passes its steps to
 * Drive and compares the printed values, the modules and the journal with what it expects.
 */
#include "tests/windows/window/wine_rack_bench.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "tests/support/module_ports.h"
#include "ui/win32/rack_ids.h"

namespace korvel::win32 {
namespace {

std::unique_ptr<sim::ModuleSimulator> StartModule(const std::string& serial, int setting,
                                                  sim::Faults faults = {}) {
  sim::ModuleContent content;
  content.serial = serial;
  content.setting = test::SettingText(setting);
  content.card = CardOf(serial);
  return sim::ModuleSimulator::Start(content, faults);
}

}  // namespace

std::string Column(RackColumn column) {
  return std::to_string(static_cast<int>(column));
}

// The last two characters come from places 6 and 7 of the serial: "BBBB0002" gives "0A1B2C02". A
// serial shorter than six characters makes substr throw.
std::string CardOf(const std::string& serial) {
  return "0A1B2C" + serial.substr(6, 2);
}

// These cells must agree with the default PlaceModules: COM2 is started at setting 2, for example,
// and so shows 9600,n,8,1.
std::vector<Shown> FoundCells() {
  return {{"COM1", RackColumn::Serial, "AAAA0001"},
          {"COM1", RackColumn::Setting, "4800,n,8,1"},
          {"COM1", RackColumn::Finding, ""},
          {"COM2", RackColumn::Serial, "BBBB0002"},
          {"COM2", RackColumn::Setting, "9600,n,8,1"},
          {"COM3", RackColumn::Setting, "38400,n,8,1"},
          {"COM3", RackColumn::State, "free"},
          {"COM3", RackColumn::Customer, "VORDA DEMO CUSTOMER 0000000042"},
          {"COM4", RackColumn::Serial, "DDDD0004"},
          {"COM4", RackColumn::Setting, "115200,n,8,1"},
          {"COM5", RackColumn::State, "missing"},
          {"COM6", RackColumn::Serial, ""}};
}

Steps FindAllSteps() {
  Steps steps = {"wait-shown",
                 "rack",
                 "60",
                 "text",
                 "rack",
                 "checked",
                 "rack.chkEverySetting",
                 "text",
                 "rack.cmbBaudRate",
                 "wait-focus",
                 "rack",
                 "rack.btnFindAll",
                 "10"};
  // Tab goes through every control in turn, and back to the first.
  for (std::size_t i = 1; i <= static_cast<std::size_t>(RackControl::tblRack); ++i)
    steps.insert(steps.end(), {"key", "rack", "tab", "wait-focus", "rack",
                               std::string("rack.") + kRackControlNames[i], "10"});
  steps.insert(steps.end(), {"key", "rack", "tab", "wait-focus", "rack", "rack.btnFindAll", "10",
                             "key", "rack", "F5"});
  for (const char* port : {"COM1", "COM2", "COM3", "COM4"})
    steps.insert(steps.end(), {"wait-cell", kTable, port, Column(RackColumn::LastOperation),
                               "Scan Module: ok*", kSweepSeconds});
  // COM6 never reaches an ok scan, so its finding marks the end of its sweep.
  steps.insert(steps.end(), {"wait-cell", kTable, "COM6", Column(RackColumn::Finding),
                             "bad-check: *", kSweepSeconds});
  return steps;
}

void WineRack::SetUp() {
  if (!session_.Ready(why_)) {
    // With the variable set, even to nothing, a machine that cannot run Wine fails the test
    // instead of skipping it.
    if (std::getenv("KORVEL_REQUIRE_WINE") != nullptr)
      FAIL() << why_;
    GTEST_SKIP() << why_;
  }
  ASSERT_TRUE(session_.StartDisplay()) << "Xvfb gave no display";
  PlaceModules();
  session_.ResetPorts();
  session_.ResetSettings();
  session_.ResetJournal();
  for (const auto& [n, module] : modules_) {
    // Returns from SetUp at the first module that did not start, before its null pointer is used.
    ASSERT_NE(module, nullptr) << n;
    session_.MapPort(n, module->DevicePath());
  }
  for (const auto& [n, device] : devices_)
    session_.MapPort(n, device);
  // The main window's remembered port and setting, which the rack never changes.
  session_.StoreSetting("ScanCommNo", "REG_DWORD", "7");
  session_.StoreSetting("ScanBaudRateNo", "REG_DWORD", "4");
  session_.StoreSetting("ScanBaudRate", "REG_SZ", "19200,n,8,1");
}

void WineRack::PlaceModules() {
  // Even setting numbers are the ones without parity: 0 is 4800,n,8,1 and 6 is 38400,n,8,1.
  modules_[1] = StartModule("AAAA0001", 0);
  modules_[2] = StartModule("BBBB0002", 2);
  modules_[3] = StartModule("CCCC0003", 6);
  modules_[4] = StartModule("DDDD0004", 10);
  sim::Faults badChecks;
  badChecks.wrongChecksum = true;
  modules_[6] = StartModule("EEEE0006", 4, badChecks);
  devices_[5] = "/dev/korvel-no-such-tty";
}

// Only records the module, replacing one already on that port; SetUp does the mapping, so call
// this from PlaceModules.
void WineRack::PlaceModule(int n, const std::string& serial, int setting) {
  modules_[n] = StartModule(serial, setting);
}

// A failed step does not end the test here: the result is still returned, and the caller's own
// checks run too.
DriverResult WineRack::Drive(const Steps& steps) {
  DriverResult result = session_.Drive(steps);
  EXPECT_EQ(result.status, 0) << result.output;
  return result;
}

std::vector<JsonValue> WineRack::Journal() const {
  return JsonLines(session_.JournalText());
}

}  // namespace korvel::win32

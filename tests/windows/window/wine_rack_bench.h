// The rack window's bench under Wine: simulated modules on ptys mapped as COM ports, the
// settings and journal of a fresh run, and the driver's steps the rack test shares.
// By default four modules at four line settings, COM5's device missing and COM6 a module
// whose check characters are wrong. Every setting is one without parity: Wine may drop the
// parity on a pty, and no check may depend on whether it does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/json_read.h"
#include "core/rack.h"
#include "core/rack_texts.h"
#include "tests/windows/window/wine_session.h"
#include "tools/module_sim/module_simulator.h"

namespace korvel::win32 {

using Steps = std::vector<std::string>;

// The slowest sweep (every setting of a silent port) takes about 8 s; Wine and a loaded
// machine take longer.
inline constexpr char kSweepSeconds[] = "90";
inline constexpr char kStepSeconds[] = "30";
inline constexpr char kTable[] = "rack.tblRack";
inline constexpr char kJournalList[] = "journal.tblJournal";

// A column's number as the driver's steps take it.
std::string Column(RackColumn column);
// The card each module reads: its serial number's last two characters make it its own.
std::string CardOf(const std::string& serial);

// What the table shows of a port after Find all.
struct Shown {
  const char* port;
  RackColumn column;
  std::string text;
};
std::vector<Shown> FoundCells();

// The window shown, the keyboard's order through every control, Find all from F5, until
// each module's port is found and COM6's finding is known.
Steps FindAllSteps();

class WineRack : public ::testing::Test {
 protected:
  void SetUp() override;
  // The bench's modules and devices, which SetUp then maps: by default the five above.
  virtual void PlaceModules();
  // A module with `serial` at LineSettingTable[setting] on COMn.
  void PlaceModule(int n, const std::string& serial, int setting);

  // Runs the steps; a step that fails fails the test with what the driver printed.
  DriverResult Drive(const Steps& steps);
  // The journal's lines, each read back as JSON.
  std::vector<JsonValue> Journal() const;
  std::string Heading(RackColumn column, std::int32_t language) const {
    return RackHeading(column, words_, catalogue_, language);
  }

  WineSession session_;
  std::string why_;
  const MessageCatalogue catalogue_;
  const RackWords words_;
  std::map<int, std::unique_ptr<sim::ModuleSimulator>> modules_;
  std::map<int, std::string> devices_;  // ports whose device is no module
};

}  // namespace korvel::win32

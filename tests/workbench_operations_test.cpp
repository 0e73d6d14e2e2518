// The operations on a workbench of their own, with no program: a link, clock and tone per
// port, what they tell (each event naming its port) and what they give back, and two of them
// at once on threads of their own, as a face that works on a rack of modules runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/operations.h"
#include "link/module_link.h"
#include "tests/support/fake_module_backend.h"
#include "tests/support/fake_port_map.h"
#include "tests/support/module_contents.h"
#include "tests/support/program_parts.h"
#include "tests/support/virtual_clock.h"

namespace korvel {
namespace {

using Told = std::vector<std::pair<std::int32_t, std::string>>;

// The name of each event kind, for readable sequences.
struct EventName {
  // One overload for each event kind the tests compare; std::visit picks it by the type the event
  // holds. These strings are what the expected sequences are written in, so changing one means
  // changing the sequences too.
  std::string operator()(const event::Began&) const { return "Began"; }
  // One event type gives two names by its flag, so a sequence shows both the start and the end of
  // the work.
  std::string operator()(const event::Busy& busy) const { return busy.on ? "Busy" : "Idle"; }
  std::string operator()(const event::ScanStarted&) const { return "ScanStarted"; }
  std::string operator()(const event::SettingTried& tried) const {
    return "SettingTried " + tried.setting;
  }
  std::string operator()(const event::PortNotOpened&) const { return "PortNotOpened"; }
  std::string operator()(const event::Probing&) const { return "Probing"; }
  std::string operator()(const event::Attempt& attempt) const {
    // Only the first three characters of the command are kept, so "S01" reads "S01 accepted" or
    // "S01 unanswered" whatever parameters follow it.
    return attempt.command.substr(0, 3) + (attempt.accepted ? " accepted" : " unanswered");
  }
  std::string operator()(const event::ModuleAnswered& answered) const {
    return "ModuleAnswered " + answered.serial;
  }
  std::string operator()(const event::SerialRead&) const { return "SerialRead"; }
  std::string operator()(const event::VersionRead&) const { return "VersionRead"; }
  std::string operator()(const event::CustomerRead&) const { return "CustomerRead"; }
  std::string operator()(const event::ModuleInformed&) const { return "ModuleInformed"; }
  std::string operator()(const event::Card& card) const { return "Card " + card.card.id; }
  std::string operator()(const event::Concluded& outcome) const {
    return "Concluded " + std::to_string(outcome.row);
  }
  std::string operator()(const event::Released&) const { return "Released"; }
  std::string operator()(const event::Ended&) const { return "Ended"; }
  // Takes every event kind without an overload of its own: a plain function wins over a template
  // when both match equally well. Without it std::visit would not compile for those kinds.
  template <class Other>
  std::string operator()(const Other&) const {
    return "";  // left out of the sequences below
  }
};

// Keeps the events in the order they arrive, each with the port it names. It has no lock, so one
// log serves one operation on one thread at a time.
class EventLog final : public OperationObserver {
 public:
  void OnEvent(const OperationEvent& event) override {
    const std::string name = std::visit(EventName{}, event.what);
    if (!name.empty())
      told.emplace_back(event.port, name);
    // Counted apart from the names so that a running card loop can ask for the number cheaply; the
    // card test ends its loop by it.
    cards += std::holds_alternative<event::Card>(event.what) ? 1 : 0;
  }
  Told told;
  int cards = 0;
};

// One port's link, clock and tone, with simulated modules behind its backend.
struct Bench {
  // Members are initialised in the order they are declared, and each of the later ones is built
  // from those above it: the ports need the clock, the link needs ports, map and clock, and the
  // workbench needs the link, clock and tone. Keep this order.
  test::VirtualClock clock;
  test::FakeModuleBackend ports{clock};
  const test::FakePortMap map{};
  ModuleLink link{ports, map, clock, Trace(false)};
  test::RecordingTone tone{std::make_shared<std::vector<test::ToneCall>>()};
  Workbench bench{.link = link, .clock = clock, .tone = tone, .registryFile = {}};
};

// A scan of the ports from first to last, both included, with nothing remembered: SweepOf(1, 2)
// tries 1 and then 2, SweepOf(3, 3) just the one port.
ScanRequest SweepOf(std::int32_t first, std::int32_t last) {
  return ScanRequest{
      .common = {},
      .reach = {.remembered = false, .first = first, .last = last, .remember = false},
      .locked = true};
}

TEST(WorkbenchOperations, AScanTellsEachPortItTriesAndWhatTheModuleThereSaid) {
  Bench b;
  b.ports.AddSilentPort(1);
  b.ports.AddModule(2);
  EventLog log;

  const OperationResult result = Scan(b.bench, SweepOf(1, 2), log);

  // Port 0 marks what is told before a port is tried. The silent port 1 gets S01 twice before the
  // scan moves on, while port 2 answers the first and is then asked V01 and G06. The comparison is
  // exact, so an event added, lost or moved fails the test.
  const Told expected = {{0, "Began"},
                         {0, "Busy"},
                         {0, "ScanStarted"},
                         {1, "SettingTried 19200,e,8,1"},
                         {1, "Probing"},
                         {1, "S01 unanswered"},
                         {1, "S01 unanswered"},
                         {2, "SettingTried 19200,e,8,1"},
                         {2, "Probing"},
                         {2, "S01 accepted"},
                         {2, "ModuleAnswered KV500123"},
                         {2, "SerialRead"},
                         {2, "V01 accepted"},
                         {2, "VersionRead"},
                         {2, "G06 accepted"},
                         {2, "CustomerRead"},
                         {2, "ModuleInformed"},
                         {2, "Idle"},
                         {2, "Concluded 19"},
                         {2, "Released"},
                         {2, "Ended"}};
  EXPECT_EQ(log.told, expected);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_TRUE(result.found);
  EXPECT_EQ(result.module.port, 2);
  EXPECT_EQ(result.module.setting, "19200,e,8,1");
  EXPECT_EQ(result.serial, "KV500123");
  // The closing space belongs to the text: the version is compared at its full 16 characters,
  // untrimmed.
  EXPECT_EQ(result.version, "KORVEL V5 R1.07 ");
  EXPECT_EQ(result.customer, "VORDA DEMO CUSTOMER 0000000042");
  EXPECT_FALSE(result.save);
  // Both the port that stayed silent and the one that answered must be closed again once the scan
  // returns.
  EXPECT_EQ(b.ports.openPorts(), 0);
}

// A face that ends the loop its own way: the outcome is the loop's own, as after a second
// click; a stop would end it with none.
TEST(WorkbenchOperations, TheCardLoopRunsUntilItsRequestEndsIt) {
  Bench b;
  b.ports.AddModule(3, test::ContentWithCard("0A1B2C3D"));
  EventLog log;
  // The condition reads the log that the loop itself fills: with 0 or 1 cards told it says go on,
  // after the second it ends the loop. The lambda holds the log by reference, so the log has to
  // outlive the request.
  CardLoopRequest request{.common = {.module = {.port = 3}, .ready = true},
                          .keepReading = [&log] { return log.cards < 2; },
                          .lineGoneFails = false};

  const OperationResult result = ReadCards(b.bench, request, log);

  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.messageRow, 30);
  ASSERT_EQ(result.cardCount, 2);
  EXPECT_EQ(result.lastCard.id, "0A1B2C3D");
  EXPECT_FALSE(result.lastCard.time.empty());
  // The same card is told twice, once for each reading, and not merged into one event; both name
  // port 3.
  EXPECT_EQ(std::count(log.told.begin(), log.told.end(), Told::value_type{3, "Card 0A1B2C3D"}), 2);
}

TEST(WorkbenchOperations, TwoPortsAreWorkedOnAtOnceEachOnItsOwnLinkAndThread) {
  Bench first;
  Bench second;
  first.ports.AddModule(3);
  sim::ModuleContent other;
  // A serial unlike the default one, so that results crossing between the two benches would show.
  other.serial = "AAAA0004";
  second.ports.AddModule(4, other);
  EventLog firstLog;
  EventLog secondLog;
  OperationResult firstResult;
  OperationResult secondResult;

  // Each thread touches just its own bench, log and result, so no lock is needed here. The results
  // and logs are read after both joins, when the threads have finished writing.
  std::thread a([&] { firstResult = Scan(first.bench, SweepOf(3, 3), firstLog); });
  std::thread b([&] { secondResult = Scan(second.bench, SweepOf(4, 4), secondLog); });
  a.join();
  b.join();

  EXPECT_EQ(firstResult.serial, "KV500123");
  EXPECT_EQ(secondResult.serial, "AAAA0004");
  // Port 0 is allowed because the opening events name no port; the other bench's port here would
  // mean that the two runs had mixed.
  for (const auto& [port, name] : firstLog.told)
    EXPECT_TRUE(port == 0 || port == 3) << name;
  for (const auto& [port, name] : secondLog.told)
    EXPECT_TRUE(port == 0 || port == 4) << name;
  // Three entries fit a scan whose module answers at once: S01, V01 and G06, with nothing sent
  // twice.
  EXPECT_EQ(first.ports.wire().size(), 3u);
  EXPECT_EQ(second.ports.wire().size(), 3u);
}

}  // namespace
}  // namespace korvel

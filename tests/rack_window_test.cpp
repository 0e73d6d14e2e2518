// The rack window end to end: the real Qt window offscreen, simulated modules on ptys named
// in the port map, korvel-cli beside it for the journal's CSV. Find all with the wire of each
// port, a clear aimed by serial number, card loops side by side and one Stop, the journal
// view and its export, the language switch with screenshots, the keyboard and what AT-SPI
// reads, and a close that gives every port back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/start_up.h"
#include "platform/fds/unique_fd.h"
#include "tests/support/cli_run.h"
#include "tests/support/module_ports.h"
#include "tests/support/program_parts.h"
#include "tests/support/ui_test_support.h"
#include "ui/qt/rack_journal.h"
#include "ui/qt/rack_window.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

constexpr auto kSweepsDone = 60s;  // the slowest sweep is about 8 s; the machine is loaded

std::string Text(const QString& text) {
  return text.toStdString();
}

std::unique_ptr<sim::ModuleSimulator> StartModule(const std::string& serial, int setting,
                                                  sim::Faults faults = {}) {
  sim::ModuleContent content;
  content.serial = serial;
  content.setting = test::SettingText(setting);
  content.card = "0A1B2C" + serial.substr(6, 2);
  return sim::ModuleSimulator::Start(content, faults);
}

// Answers the confirmation open now with its button `caption`; gives its text.
std::string Answer(const char* caption) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr)
    return "no confirmation";
  for (QAbstractButton* button : box->buttons()) {
    if (Text(button->text()) == caption) {
      const std::string text = Text(box->text());
      button->click();
      return text;
    }
  }
  return "no button " + std::string(caption);
}

// The rack window over a bench of modules; the settings, the journal and korvel-cli's in one
// home folder, so the two faces share them as on a technician's machine.
class RackBench : public testing::Test {
 protected:
  RackBench() { test::Application(); }
  ~RackBench() override { window_.reset(); }

  // COMn for each module; `extra` names devices that are no module.
  void Map(const std::map<std::int32_t, std::string>& extra = {}) {
    std::map<std::int32_t, std::string> devices = extra;
    for (const auto& [n, module] : modules_)
      devices[n] = module->DevicePath();
    test::WriteRegistryFile(
        registryFile(), devices,
        test::StoredScan{.ScanCommNo = 7, .ScanBaudRateNo = 5, .ScanBaudRate = "19200,e,8,1"});
  }
  RackWindow& Open() {
    ProgramParts parts = test::TestParts(home_, std::make_shared<std::vector<test::ToneCall>>());
    parts.registryFile = registryFile();
    parts.journalFolder = test::CliJournalFile(home_.path()).parent_path();
    StartProgramFor(std::move(parts));
    window_ = std::make_unique<RackWindow>(*program_);
    window_->show();
    Settle();
    return *window_;
  }
  void StartProgramFor(ProgramParts parts) {
    ProgramStart start = StartProgram(std::move(parts), kRackFaceName);
    ASSERT_TRUE(start.program) << start.error;
    program_ = std::move(start.program);
  }
  // Until no port's worker is at work, and what they told is drawn.
  void Settle() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->session().Busy(); },
                                static_cast<int>(std::chrono::milliseconds(kSweepsDone).count())));
    QTest::qWait(20);
  }
  void FindAll() {
    window_->FindAll();
    Settle();
  }
  void Select(const std::vector<std::int32_t>& ports) {
    QTableWidget* table = window_->table();
    table->clearSelection();
    for (int row = 0; row < table->rowCount(); ++row) {
      const int port = table->item(row, 0)->data(Qt::UserRole).toInt();
      if (std::find(ports.begin(), ports.end(), port) != ports.end())
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  // The cell the table shows for COMn.
  std::string Cell(std::int32_t port, RackColumn column) const {
    QTableWidget* table = window_->table();
    for (int row = 0; row < table->rowCount(); ++row) {
      if (table->item(row, 0)->data(Qt::UserRole).toInt() == port)
        return Text(table->item(row, static_cast<int>(column))->text());
    }
    return "?";
  }
  void Screenshot(const char* name) const {
    const QString dir = QStringLiteral(KORVEL_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir.toStdString());
    EXPECT_TRUE(window_->grab().toImage().save(dir + "/" + QString::fromLatin1(name) + ".png"));
  }
  std::filesystem::path registryFile() const { return home_.path() / "VORDA" / "KORVEL_Tools.reg"; }

  test::TempDir home_;
  std::map<std::int32_t, std::unique_ptr<sim::ModuleSimulator>> modules_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<RackWindow> window_;
};

// Four modules at three settings, one answering with bad check characters, COM4 a module
// another program holds, COM5 a device that is not there.
class RackOnFour : public RackBench {
 protected:
  void SetUp() override {
    modules_[1] = StartModule("AAAA0001", 1);
    modules_[2] = StartModule("BBBB0002", 3);
    modules_[3] = StartModule("CCCC0003", 6);
    modules_[4] = StartModule("DDDD0004", 5);
    sim::Faults badChecks;
    badChecks.wrongChecksum = true;
    modules_[6] = StartModule("EEEE0006", 5, badChecks);
    for (const auto& [n, module] : modules_)
      ASSERT_TRUE(module) << n;
    Map({{5, "/dev/korvel-no-such-tty"}});
    holder_ = UniqueFd(::open(modules_[4]->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_EQ(::flock(holder_.get(), LOCK_EX | LOCK_NB), 0);
    settingsBefore_ = test::FileBytes(registryFile());
  }
  UniqueFd holder_;
  std::string settingsBefore_;
};

TEST_F(RackOnFour, FindAllSweepsEveryPortAtOnceAsScanAllDoes) {
  RackWindow& window = Open();
  EXPECT_EQ(Text(window.windowTitle()), "KORVEL V5 Rack");
  EXPECT_EQ(Cell(4, RackColumn::State).substr(0, 4), "busy");  // seen before any Find all
  QTest::keyClick(&window, Qt::Key_F5);
  EXPECT_TRUE(window.session().Busy());
  Settle();

  EXPECT_EQ(Cell(1, RackColumn::Serial), "AAAA0001");
  EXPECT_EQ(Cell(1, RackColumn::Setting), "4800,e,8,1");
  EXPECT_EQ(Cell(2, RackColumn::Serial), "BBBB0002");
  EXPECT_EQ(Cell(3, RackColumn::Setting), "38400,n,8,1");
  EXPECT_EQ(Cell(3, RackColumn::Customer), "VORDA DEMO CUSTOMER 0000000042");
  EXPECT_EQ(Cell(3, RackColumn::State), "free");
  EXPECT_EQ(Cell(4, RackColumn::Serial), "");
  EXPECT_TRUE(Cell(4, RackColumn::State).starts_with("busy")) << Cell(4, RackColumn::State);
  EXPECT_EQ(Cell(5, RackColumn::State), "missing");
  EXPECT_EQ(Cell(6, RackColumn::Serial), "");  // its replies are never taken
  EXPECT_TRUE(Cell(6, RackColumn::Finding).starts_with("bad-check: "))
      << Cell(6, RackColumn::Finding);
  EXPECT_EQ(Cell(1, RackColumn::Finding), "");
  EXPECT_TRUE(Cell(6, RackColumn::LastOperation).starts_with("Scan Module: failed"));
  EXPECT_EQ(Cell(9, RackColumn::State), "missing");
  // Each port got exactly the sweep korvel-cli scan --all --no-lock sends it.
  EXPECT_EQ(test::WireOf(*modules_[1]), test::SweptTo(1));
  EXPECT_EQ(test::WireOf(*modules_[2]), test::SweptTo(3));
  EXPECT_EQ(test::WireOf(*modules_[3]), test::SweptTo(6));
  EXPECT_TRUE(modules_[4]->Frames().empty());
  // Nothing remembered: the main window's port and setting stay as they were.
  EXPECT_EQ(test::FileBytes(registryFile()), settingsBefore_);

  QTest::keyClick(window.table(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(window.SelectedPorts().size(), 16u);
  // What AT-SPI reads: the table by its name, each cell by its text.
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(window.table());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Text(table->text(QAccessible::Name)), "KORVEL V5 Rack");
  ASSERT_NE(table->tableInterface(), nullptr);
  QAccessibleInterface* cell = table->tableInterface()->cellAt(0, 4);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(Text(cell->text(QAccessible::Name)), "AAAA0001");
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty())
        << Text(button->objectName());
  }
}

TEST_F(RackOnFour, ALockedFindAllTriesTheRememberedSettingAlone) {
  RackWindow& window = Open();
  window.findChild<QAbstractButton*>(QStringLiteral("chkEverySetting"))->click();
  FindAll();
  EXPECT_EQ(Cell(1, RackColumn::Serial), "");  // at 4800,e,8,1, not the remembered 19200
  EXPECT_EQ(test::WireOf(*modules_[1]), test::Probes({5}));
}

TEST_F(RackOnFour, ClearsTheConfirmedModulesEachAimedByItsSerialNumber) {
  RackWindow& window = Open();
  FindAll();
  Select({1, 2});
  // CCCC0003 is moved to COM2 after the rack found BBBB0002 there.
  test::MapPort(registryFile(), 2, modules_[3]->DevicePath());
  std::string listed;
  QTimer::singleShot(0, [&listed] { listed = Answer("Clear Customer Register"); });
  window.Clear();
  Settle();
  EXPECT_EQ(listed,
            "Clear the customer register of these modules?\n\nCOM1  AAAA0001\nCOM2  BBBB0002");
  EXPECT_EQ(modules_[1]->CustomerText(), std::string(30, '*'));
  EXPECT_EQ(modules_[3]->CustomerText(), "VORDA DEMO CUSTOMER 0000000042");
  EXPECT_EQ(test::Commands(*modules_[3]).back(), "S01");  // asked who it is, nothing more
  EXPECT_TRUE(Cell(1, RackColumn::LastOperation).starts_with("Clear Customer Register: ok"));
  EXPECT_TRUE(Cell(2, RackColumn::LastOperation).starts_with("Clear Customer Register: failed"));
}

TEST_F(RackOnFour, CancellingTheConfirmationClearsNothing) {
  RackWindow& window = Open();
  FindAll();
  Select({1});
  QTimer::singleShot(0, [] { Answer("Cancel"); });
  const std::size_t frames = modules_[1]->Frames().size();
  window.Clear();
  Settle();
  EXPECT_EQ(modules_[1]->Frames().size(), frames);
}

TEST_F(RackOnFour, ReadsCardsOnThreeModulesAtOnceUntilOneStop) {
  RackWindow& window = Open();
  FindAll();
  Select({1, 2, 3});
  window.ReadCards();
  bool flashed = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const RackModel& model = window.session().model();
        for (const std::int32_t port : {1, 2, 3})
          flashed = flashed || model.Row(port)->flashing;
        return model.Row(1)->cards >= 3 && model.Row(2)->cards >= 3 && model.Row(3)->cards >= 3;
      },
      30000));
  EXPECT_TRUE(flashed);
  for (const std::int32_t port : {1, 2, 3})
    EXPECT_TRUE(window.session().model().Row(port)->working) << port;  // side by side
  window.Stop();
  Settle();
  for (const std::int32_t port : {1, 2, 3}) {
    const RackRow& row = *window.session().model().Row(port);
    EXPECT_FALSE(row.working);
    EXPECT_TRUE(Cell(port, RackColumn::Cards).starts_with(std::to_string(row.cards) + "  0A1B2C"));
    EXPECT_TRUE(Cell(port, RackColumn::LastOperation).starts_with("Read Card: stopped"));
  }
  EXPECT_EQ(window.session().model().Row(6)->cards, 0);
}

TEST_F(RackOnFour, ShowsTheJournalAndExportsTheSameCsvAsKorvelCli) {
  RackWindow& window = Open();
  FindAll();
  window.OpenJournal();
  RackJournalDialog* journal = window.journal();
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->table()->rowCount(), 3);  // one line for each port that answered
  journal->serialFilter()->setText(QStringLiteral("BBBB0002"));
  ASSERT_EQ(journal->table()->rowCount(), 1);
  EXPECT_EQ(Text(journal->table()->item(0, 2)->text()), "COM2");
  const QString file = QString::fromStdString((home_.path() / "rack.csv").string());
  ASSERT_TRUE(journal->ExportTo(file));
  std::ifstream in(file.toStdString(), std::ios::binary);
  std::stringstream exported;
  exported << in.rdbuf();
  const test::CliResult cli =
      test::RunCli({"journal", "--csv", "--serial", "BBBB0002"}, home_.path());
  ASSERT_EQ(cli.status, 0) << cli.err;
  EXPECT_EQ(exported.str(), cli.out);
  EXPECT_NE(cli.out.find("\"rack\",\"scan\",\"2\""), std::string::npos) << cli.out;
}

TEST_F(RackOnFour, SwitchesLanguageSharedWithTheMainWindowAndLeavesItsPortAlone) {
  RackWindow& window = Open();
  FindAll();
  Screenshot("rack-english");
  const struct {
    std::int32_t index;
    const char* flag;
    const char* serialHeading;
    const char* findAll;
    const char* shot;
  } languages[] = {{1, "ChineseGB", "序号", "全部寻找 (F5)", "rack-chinese-gb"},
                   {2, "ChineseBIG5", "序號", "全部尋找 (F5)", "rack-chinese-big5"},
                   {0, "English", "S/N", "Find all (F5)", nullptr}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.flag);
    window.SelectLanguage(language.index);
    EXPECT_EQ(Text(window.table()->horizontalHeaderItem(4)->text()), language.serialHeading);
    EXPECT_EQ(Text(window.findChild<QPushButton*>(QStringLiteral("btnFindAll"))->text()),
              language.findAll);
    ToolSettings stored;
    std::int32_t languageIndex = 0;
    LoadSettings(registryFile(), stored, languageIndex);
    EXPECT_EQ(stored.LanguageFlag, language.flag);
    EXPECT_EQ(stored.ScanCommNo, 7);  // the main window's remembered port, untouched
    EXPECT_EQ(Cell(1, RackColumn::Serial), "AAAA0001");  // the rows stay
    if (language.shot)
      Screenshot(language.shot);
  }
}

TEST_F(RackOnFour, ClosingStopsEveryLoopAndGivesEveryPortBack) {
  RackWindow& window = Open();
  FindAll();
  Select({1, 2, 3});
  window.ReadCards();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.session().model().Row(3)->cards >= 1; }, 30000));
  window.close();
  EXPECT_FALSE(window.session().Busy());
  for (const std::int32_t port : {1, 2, 3}) {
    std::string why;
    EXPECT_TRUE(test::DeviceFree(modules_[port]->DevicePath(), why)) << port << ": " << why;
    EXPECT_FALSE(window.session().model().Row(port)->working);
  }
  const std::string journal = test::FileBytes(test::CliJournalFile(home_.path()));
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](char c) { return c == '\n'; }) > 6,
            true);
  EXPECT_NE(journal.find("\"operation\":\"read-cards\""), std::string::npos);
}

// Sixteen modules, one on each port, at settings all over the table.
class RackOnSixteen : public RackBench {
 protected:
  void SetUp() override {
    for (std::int32_t n = 1; n <= 16; ++n) {
      const std::string serial = "RACK00" + std::string(n < 10 ? "0" : "") + std::to_string(n);
      modules_[n] = StartModule(serial, (n * 5) % 12);
      ASSERT_TRUE(modules_[n]);
    }
    Map();
  }
};

TEST_F(RackOnSixteen, FindAllFindsEveryModuleWithItsOwnSweep) {
  RackWindow& window = Open();
  FindAll();
  for (std::int32_t n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Cell(n, RackColumn::Serial).substr(0, 6), "RACK00");
    EXPECT_EQ(Cell(n, RackColumn::Setting), test::SettingText((n * 5) % 12));
    // The sweep's frames in its order; sixteen ports on a loaded machine may have a late
    // reply cost one more "S01" at the module's setting, so only its end is exact here (the
    // four modules' test holds every frame).
    const Texts wire = test::WireOf(*modules_[n]);
    const Texts informed = test::Informed((n * 5) % 12);
    ASSERT_GE(wire.size(), informed.size());
    EXPECT_EQ(Texts(wire.end() - 3, wire.end()), informed);
    const Texts swept = test::SweptTo((n * 5) % 12);
    ASSERT_GE(wire.size(), swept.size());
    EXPECT_EQ(Texts(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(swept.size() - 3)),
              Texts(swept.begin(), swept.end() - 3));
  }
  window.session().SortBy(RackColumn::Setting, true);
  window.SelectLanguage(0);  // drawn again in the new order
  Screenshot("rack-sixteen");
}

}  // namespace
}  // namespace korvel

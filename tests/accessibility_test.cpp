// What a screen reader reads from the window through Qt's accessibility interface (the
// one AT-SPI serves): every caption as shown, in each language, before and after a scan,
// and an event whenever a panel's caption changes.
#include <gtest/gtest.h>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <set>
#include <utility>

#include "tests/support/operation_test_support.h"

namespace korvel {
namespace {

using test::Shown;

struct LanguageRow {
  const char* name;
  BitmapButton* TfrmModule::*button;
  const char* fresh;  // pnMsg of a fresh window
  const char* found;  // pnMsg after the scan
};

void PrintTo(const LanguageRow& row, std::ostream* os) {
  *os << row.name;
}

QAccessibleInterface* Accessible(QObject* control) {
  return QAccessible::queryAccessibleInterface(control);
}

// The caption a control shows, as its accessible name gives it (no mnemonic marks).
QString Caption(const QString& text) {
  return QString(text).remove(QLatin1Char('&'));
}

// Name and text of each panel are its caption; it reads as static text.
void ExpectPanelsRead(TfrmModule& f) {
  for (Panel* panel : {f.pnMsg, f.pnSerial, f.pnVersion, f.pnCustomer}) {
    SCOPED_TRACE(panel->objectName().toStdString());
    QAccessibleInterface* accessible = Accessible(panel);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(Shown(accessible->text(QAccessible::Name)), Shown(panel->text()));
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Shown(text->text(0, text->characterCount())), Shown(panel->text()));
  }
}

void ExpectControlsRead(TfrmModule& f) {
  EXPECT_EQ(Shown(Accessible(&f)->text(QAccessible::Name)), Shown(f.windowTitle()));
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           f.btnScan, f.btnBaudRate, f.btnClear, f.btnReadCard, f.btnExit, f.btnEng, f.chkLock})
    EXPECT_EQ(Shown(Accessible(button)->text(QAccessible::Name)), Shown(Caption(button->text())));
  EXPECT_EQ(Shown(Accessible(f.btnGB)->text(QAccessible::Name)), "簡体");
  EXPECT_EQ(Shown(Accessible(f.btnBIG5)->text(QAccessible::Name)), "繁體");
  EXPECT_EQ(Shown(Accessible(f.lblBaudRate)->text(QAccessible::Name)),
            Shown(f.lblBaudRate->text()));
  EXPECT_EQ(Shown(Accessible(f.cmbBaudRate)->text(QAccessible::Value)),
            Shown(f.cmbBaudRate->currentText()));
  EXPECT_TRUE(Accessible(f.chkLock)->state().checked);
}

// Records the accessibility events of the panels and the lamp while it lives, as an
// assistive technology listening would receive them.
class EventLog {
 public:
  EventLog() {
    previous_ = QAccessible::installUpdateHandler(&EventLog::Record);
    // What the platform does when a screen reader connects.
    Platform().setActive(true);
  }
  ~EventLog() {
    Platform().setActive(false);
    QAccessible::installUpdateHandler(previous_);
  }
  static std::set<std::pair<std::string, QAccessible::Event>>& Seen() {
    static std::set<std::pair<std::string, QAccessible::Event>> seen;
    return seen;
  }

 private:
  static QPlatformAccessibility& Platform() {
    return *QGuiApplicationPrivate::platformIntegration()->accessibility();
  }
  static void Record(QAccessibleEvent* event) {
    if (event->object() != nullptr)
      Seen().insert({event->object()->objectName().toStdString(), event->type()});
  }
  QAccessible::UpdateHandler previous_;
};

class ReadAccessibly : public test::ToolOnPorts, public testing::WithParamInterface<LanguageRow> {};

TEST_P(ReadAccessibly, EveryCaptionBeforeAndAfterAScanWithAnEventAtEachChange) {
  const LanguageRow& row = GetParam();
  ModuleOn(3);
  TfrmModule& f = Form();
  Click(f.*row.button);
  ForgetBeeps();

  EXPECT_EQ(Shown(Accessible(f.pnMsg)->text(QAccessible::Name)), row.fresh);
  ExpectPanelsRead(f);
  ExpectControlsRead(f);
  EXPECT_EQ(Shown(Accessible(f.shComm)->text(QAccessible::Description)), "red");

  EventLog::Seen().clear();
  {
    EventLog log;
    Click(f.btnScan);
  }
  EXPECT_EQ(Shown(Accessible(f.pnMsg)->text(QAccessible::Name)), row.found);
  ExpectPanelsRead(f);
  EXPECT_EQ(Shown(Accessible(f.shComm)->text(QAccessible::Description)), "yellow");
  for (const char* panel : {"pnMsg", "pnSerial", "pnVersion", "pnCustomer"}) {
    EXPECT_TRUE(EventLog::Seen().count({panel, QAccessible::NameChanged})) << panel;
    EXPECT_TRUE(EventLog::Seen().count({panel, QAccessible::TextUpdated})) << panel;
  }
  EXPECT_TRUE(EventLog::Seen().count({"shComm", QAccessible::DescriptionChanged}));
}

INSTANTIATE_TEST_SUITE_P(Languages, ReadAccessibly,
                         testing::Values(LanguageRow{.name = "English",
                                                     .button = &TfrmModule::btnEng,
                                                     .fresh = "Start Scan Module!",
                                                     .found = "Get Module Info Ok. (COM : #3)"},
                                         LanguageRow{.name = "SimplifiedChinese",
                                                     .button = &TfrmModule::btnGB,
                                                     .fresh = "请先扫描模组!",
                                                     .found = "读取模组资讯完成. (串口 : #3)"},
                                         LanguageRow{.name = "TraditionalChinese",
                                                     .button = &TfrmModule::btnBIG5,
                                                     .fresh = "請先掃描模組!",
                                                     .found = "讀取模組資訊完成. (串口 : #3)"}),
                         [](const testing::TestParamInfo<LanguageRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace korvel

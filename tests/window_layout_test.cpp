// The window as built: every control with its name, place, size, font, colours
// and design state; pictures, icon, keyboard order and the title-bar buttons.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <map>

#include "tests/support/ui_test_support.h"
#include "ui/qt/look.h"
#include "ui/qt/pictures.h"

namespace korvel {
namespace {

using test::WindowFixture;

// Looks a control up by its name in the parameter table. The map is built from the form's own
// pointers on every call, so nothing is kept from one test's window to the next. A name that is
// not in the map makes at() throw std::out_of_range, which fails the test. A null pointer comes
// back as it is, for the caller to check.
QWidget* Member(TfrmModule& f, const std::string& name) {
  const std::map<std::string, QWidget*> members = {{"btnScan", f.btnScan},
                                                   {"pnSerial", f.pnSerial},
                                                   {"lblBaudRate", f.lblBaudRate},
                                                   {"cmbBaudRate", f.cmbBaudRate},
                                                   {"btnBaudRate", f.btnBaudRate},
                                                   {"pnVersion", f.pnVersion},
                                                   {"pnMsg", f.pnMsg},
                                                   {"shComm", f.shComm},
                                                   {"btnExit", f.btnExit},
                                                   {"btnEng", f.btnEng},
                                                   {"btnGB", f.btnGB},
                                                   {"btnBIG5", f.btnBIG5},
                                                   {"pnCustomer", f.pnCustomer},
                                                   {"btnClear", f.btnClear},
                                                   {"chkLock", f.chkLock},
                                                   {"btnReadCard", f.btnReadCard}};
  return members.at(name);
}

// The kind of typeface expected, not one family: the test accepts several families for each kind.
enum class Face { Sans, Serif };

// One row of the layout table. The geometry is relative to the control's parent, not always to the
// window: shComm at (406, 8) lies inside pnMsg at (8, 4), so in the window it starts at (414, 12).
struct ControlCase {
  const char* name;
  QRect geometry;
  Face face;
  int pixelSize;
  bool bold;
};

// GoogleTest finds this overload by its argument type. Without it, a failing case would be
// reported as the raw bytes of the struct.
void PrintTo(const ControlCase& c, std::ostream* os) {
  *os << c.name;
}

class ControlLayout : public testing::TestWithParam<ControlCase>, public WindowFixture {};

TEST_P(ControlLayout, HasItsNamePlaceSizeAndFont) {
  const ControlCase c = GetParam();
  // Stops here on a null pointer, since each later check dereferences the control.
  QWidget* control = Member(form(), c.name);
  ASSERT_NE(control, nullptr);
  // The name is checked in both directions: the member carries it, and a search of the window by
  // that name leads back to the same widget. A second control with the same name, found first,
  // would fail the search.
  EXPECT_EQ(control->objectName().toStdString(), c.name);
  EXPECT_EQ(form().findChild<QWidget*>(QString::fromLatin1(c.name)), control);
  EXPECT_EQ(control->geometry(), c.geometry);
  // Qt gives -1 here for a font set in points, so a match also proves that the size was set in
  // pixels and does not follow the screen's DPI.
  EXPECT_EQ(control->font().pixelSize(), c.pixelSize);
  EXPECT_EQ(control->font().bold(), c.bold);
  // QFontInfo tells the family Qt really uses after matching, which depends on the fonts
  // installed. The font's own family() would only repeat what was asked for.
  const QString family = QFontInfo(control->font()).family();
  if (c.face == Face::Sans) {
    EXPECT_TRUE(family == "Liberation Sans" || family == "Arial" || family == "DejaVu Sans" ||
                family == "MS Sans Serif")
        << family.toStdString();
  } else {
    EXPECT_TRUE(family == "Liberation Serif" || family == "DejaVu Serif" ||
                family == "Times New Roman")
        << family.toStdString();
  }
}

// Rows share their edges, so a change to one control usually touches its neighbours. The
// full-width ones run from 8 to 8 + 441 = 449. pnSerial ends at 8 + 169 = 177, and pnVersion
// starts at 184 and ends at 184 + 265 = 449. The last row ends at 376 + 41 = 417, 8 short of the
// window's height of 425.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlLayout,
    testing::Values(ControlCase{"pnMsg", {8, 4, 441, 40}, Face::Sans, 16, true},
                    ControlCase{"shComm", {406, 8, 23, 20}, Face::Sans, 16, true},
                    ControlCase{"pnSerial", {8, 48, 169, 33}, Face::Sans, 19, true},
                    ControlCase{"pnVersion", {184, 48, 265, 33}, Face::Sans, 19, true},
                    ControlCase{"btnScan", {8, 88, 441, 41}, Face::Sans, 16, true},
                    ControlCase{"lblBaudRate", {8, 141, 217, 22}, Face::Sans, 13, false},
                    ControlCase{"cmbBaudRate", {232, 136, 193, 28}, Face::Sans, 16, true},
                    ControlCase{"chkLock", {432, 140, 17, 17}, Face::Sans, 16, true},
                    ControlCase{"btnBaudRate", {8, 166, 441, 43}, Face::Sans, 16, true},
                    ControlCase{"pnCustomer", {8, 216, 441, 28}, Face::Serif, 16, true},
                    ControlCase{"btnClear", {8, 248, 441, 41}, Face::Sans, 16, true},
                    ControlCase{"btnReadCard", {8, 296, 441, 41}, Face::Sans, 16, true},
                    ControlCase{"btnEng", {8, 344, 137, 24}, Face::Sans, 13, false},
                    ControlCase{"btnGB", {152, 344, 145, 24}, Face::Sans, 11, false},
                    ControlCase{"btnBIG5", {304, 344, 145, 24}, Face::Sans, 11, false},
                    ControlCase{"btnExit", {8, 376, 441, 41}, Face::Sans, 16, true}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

class WindowLayout : public testing::Test, public WindowFixture {};

TEST_F(WindowLayout, WindowIsFixedAtItsClientSizeWithMinimizeButNoMaximizeOrClose) {
  TfrmModule& f = form();
  EXPECT_EQ(f.objectName(), "frmModule");
  // Equal minimum and maximum sizes are what keep the user from resizing the window. The size
  // alone would only be its starting value.
  EXPECT_EQ(f.size(), QSize(459, 425));
  EXPECT_EQ(f.minimumSize(), QSize(459, 425));
  EXPECT_EQ(f.maximumSize(), QSize(459, 425));
  const Qt::WindowFlags flags = f.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(f.font().pixelSize(), 16);
  EXPECT_TRUE(f.font().bold());
  EXPECT_EQ(f.palette().color(QPalette::Window), ToQColor(Colour::BtnFace));
  EXPECT_EQ(f.palette().color(QPalette::WindowText), ToQColor(Colour::WindowText));
  EXPECT_EQ(f.windowTitle(), "KORVEL V5 Tools") << "design caption until shown";
}

TEST_F(WindowLayout, ColoursAreTheFixedOnesOrThePalettes) {
  TfrmModule& f = form();
  // The message panel and the yellow and red inks are fixed or come from the program's own Colour
  // table. The three data panels are compared with the application palette as it is at run time,
  // so that expectation moves with the desktop's theme.
  EXPECT_EQ(f.pnMsg->Color(), ToQColor(Colour::ActiveCaption));
  EXPECT_EQ(f.pnMsg->FontColor(), QColor(255, 255, 255));
  for (Panel* panel : {f.pnSerial, f.pnVersion, f.pnCustomer}) {
    EXPECT_EQ(panel->Color(), QGuiApplication::palette().color(QPalette::Highlight))
        << panel->objectName().toStdString();
    EXPECT_EQ(panel->FontColor(), QColor(255, 255, 0)) << panel->objectName().toStdString();
  }
  EXPECT_EQ(f.shComm->BrushColor(), QColor(255, 0, 0));
  // Which palette role paints the closed box and which the open list depends on the style, so
  // background and text are each checked in two roles.
  EXPECT_EQ(f.cmbBaudRate->palette().color(QPalette::Base), ToQColor(Colour::Highlight));
  EXPECT_EQ(f.cmbBaudRate->palette().color(QPalette::Button), ToQColor(Colour::Highlight));
  EXPECT_EQ(f.cmbBaudRate->palette().color(QPalette::Text), QColor(255, 255, 0));
  EXPECT_EQ(f.cmbBaudRate->palette().color(QPalette::ButtonText), QColor(255, 255, 0));
  EXPECT_EQ(f.btnEng->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
  EXPECT_EQ(f.btnClear->palette().color(QPalette::ButtonText), ToQColor(Colour::WindowText));
  EXPECT_EQ(f.btnReadCard->palette().color(QPalette::ButtonText), ToQColor(Colour::WindowText));
  EXPECT_EQ(f.lblBaudRate->palette().color(QPalette::WindowText), ToQColor(Colour::WindowText));
}

TEST_F(WindowLayout, DesignStateBeforeShowing) {
  TfrmModule& f = form();
  EXPECT_EQ(f.pnMsg->text(), "Start Scan Module");
  EXPECT_EQ(f.pnSerial->text(), "S/N : ________");
  EXPECT_EQ(f.pnVersion->text(), "VER : ________________");
  EXPECT_EQ(f.pnCustomer->text(), "Customer : ******************************");
  EXPECT_EQ(f.lblBaudRate->text(), "Baud Rate :");
  EXPECT_EQ(f.lblBaudRate->alignment(), Qt::AlignRight | Qt::AlignTop);
  // text() returns the ampersand that marks the Alt key letter, so the expected strings contain
  // it.
  EXPECT_EQ(f.btnScan->text(), "&Scan Module");
  EXPECT_EQ(f.btnBaudRate->text(), "Set Module &Baud Rate (Reset)");
  EXPECT_EQ(f.btnClear->text(), "&Clear Customer Register");
  EXPECT_EQ(f.btnReadCard->text(), "&Read Card");
  EXPECT_EQ(f.btnExit->text(), "&Exit");
  EXPECT_EQ(f.btnEng->text(), "English");
  // These two buttons have no text because their faces are pictures.
  EXPECT_TRUE(f.btnGB->text().isEmpty());
  EXPECT_TRUE(f.btnBIG5->text().isEmpty());
  // The caption is set, but a box 17 pixels wide leaves no room to show it.
  EXPECT_EQ(f.chkLock->text(), "chkLock");
  EXPECT_TRUE(f.chkLock->isChecked());
  EXPECT_TRUE(f.btnScan->isDefault());
  EXPECT_FALSE(f.cmbBaudRate->isEditable());
  // An assertion that stops the test, because the loop after it reads twelve items and twelve
  // table entries.
  ASSERT_EQ(f.cmbBaudRate->count(), 12);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(f.cmbBaudRate->itemText(i), LineSettingTable[i]);
  EXPECT_EQ(f.cmbBaudRate->currentText(), "19200,e,8,1");
  EXPECT_EQ(f.shComm->parentWidget(), f.pnMsg);
  EXPECT_EQ(f.tmrBusy->objectName(), "tmrBusy");
  // The interval is set while the timer stands still, so starting it needs no further setup.
  EXPECT_FALSE(f.tmrBusy->isActive());
  EXPECT_EQ(f.tmrBusy->interval(), 200);
  EXPECT_EQ(f.form().tmrBusy.Tag, 0);
  EXPECT_TRUE(f.form().WindowEnabled());
  EXPECT_TRUE(f.form().moduleSerial().empty());
  // findChildren goes down through all levels and also returns widgets Qt makes inside a control,
  // such as the parts of the combo box. Only direct children of the window and of pnMsg are the
  // design's own, so the others are passed over.
  for (QWidget* child : f.findChildren<QWidget*>()) {
    if (child->parentWidget() == &f || child->parentWidget() == f.pnMsg) {
      EXPECT_TRUE(child->isEnabled()) << child->objectName().toStdString();
    }
  }
}

TEST_F(WindowLayout, CreationSetsFlagsAndSelectsTheStoredLineSetting) {
  // The stored number and both flags must be in place before form() is called, because the test
  // looks at what creating the window does with them.
  StoreScanBaudRateNo(9);
  program().ModuleReady = true;
  program().CardReading = true;
  TfrmModule& f = form();
  EXPECT_FALSE(program().ModuleReady);
  EXPECT_FALSE(program().CardReading);
  // The index counts from 0, so 9 is the tenth of the twelve settings.
  EXPECT_EQ(f.cmbBaudRate->currentIndex(), 9);
  EXPECT_EQ(f.cmbBaudRate->currentText(), "57600,e,8,1");
}

TEST_F(WindowLayout, AStoredLineSettingOutsideTheTableSelectsTheDefault) {
  // The valid numbers are 0 to 11, so 12 is the first one past the end.
  StoreScanBaudRateNo(12);
  EXPECT_EQ(form().cmbBaudRate->currentText(), "19200,e,8,1");
}

TEST_F(WindowLayout, KeyboardOrderFollowsTheListAndStartsOnScan) {
  TfrmModule& f = form();
  // The order is not that of the places on the window: btnExit, the lowest control, comes fourth,
  // and btnClear follows the language buttons.
  const std::vector<QWidget*> expected = {f.btnScan, f.cmbBaudRate, f.btnBaudRate, f.btnExit,
                                          f.btnEng,  f.btnGB,       f.btnBIG5,     f.btnClear,
                                          f.chkLock, f.btnReadCard};
  std::vector<QWidget*> order;
  QWidget* w = f.btnScan;
  // The focus chain is a ring that also holds the window and widgets that take no Tab key, hence
  // the filter. isVisibleTo works before the window is shown, where isVisible would be false for
  // all. The loop tests at its end because it starts on the widget it stops at, and the bound of
  // 50 accepted widgets ends it if the ring never returns to btnScan.
  do {
    if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(&f) && w != &f) {
      order.push_back(w);
    }
    w = w->nextInFocusChain();
  } while (w != f.btnScan && order.size() < 50);
  EXPECT_EQ(order, expected);
  for (QWidget* passive : std::vector<QWidget*>{f.pnMsg, f.pnSerial, f.pnVersion, f.pnCustomer,
                                                f.lblBaudRate, f.shComm}) {
    EXPECT_EQ(passive->focusPolicy(), Qt::NoFocus) << passive->objectName().toStdString();
  }
  // The window remembers which child is to have the focus even while it is hidden, so this needs
  // no show().
  EXPECT_EQ(f.focusWidget(), f.btnScan);
}

TEST_F(WindowLayout, ShownCentredOnTheDesktop) {
  TfrmModule& f = form();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  // Both centres are whole pixels, and an odd remainder cannot be split evenly: 1024 - 459 = 565
  // leaves 282 on one side and 283 on the other. Hence the tolerance of 1.
  const QPoint desktop = f.screen()->availableGeometry().center();
  const QPoint centre = f.frameGeometry().center();
  EXPECT_LE(std::abs(centre.x() - desktop.x()), 1);
  EXPECT_LE(std::abs(centre.y() - desktop.y()), 1);
}

TEST(Pictures, HaveTheirSizesAndAlpha) {
  test::Application();
  EXPECT_EQ(PictureImage(Picture::Magnifier).size(), QSize(16, 16));
  EXPECT_EQ(PictureImage(Picture::SimplifiedChinese).size(), QSize(34, 16));
  EXPECT_EQ(PictureImage(Picture::TraditionalChinese).size(), QSize(34, 16));
  const QImage exit = PictureImage(Picture::Exit);
  EXPECT_TRUE(exit.hasAlphaChannel());
  EXPECT_NE(PictureImage(Picture::Exit, 1, PictureLook::Greyed), exit);
}

// The characters are really drawn: a good part of the picture is red ink.
TEST(Pictures, LanguagePicturesShowRedCharacters) {
  test::Application();
  for (const QImage& picture :
       {PictureImage(Picture::SimplifiedChinese), PictureImage(Picture::TraditionalChinese)}) {
    int red = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        // Faint edge pixels are left out by their alpha, so only solid ink counts. The bound of 40
        // is about 7 percent of the 34 x 16 = 544 pixels.
        if (c.alpha() > 128 && c.red() > 200 && c.green() < 60 && c.blue() < 60)
          ++red;
      }
    }
    EXPECT_GT(red, 40);
  }
  // Had both pictures fallen back to the same substitute shape, they would pass the count of red
  // pixels but fail here.
  EXPECT_NE(PictureImage(Picture::SimplifiedChinese), PictureImage(Picture::TraditionalChinese));
}

TEST(Pictures, GreyedTwinHasNoColour) {
  const QImage grey = PictureImage(Picture::Exit, 1, PictureLook::Greyed);
  for (int y = 0; y < grey.height(); ++y) {
    for (int x = 0; x < grey.width(); ++x) {
      const QColor c = grey.pixelColor(x, y);
      // A fully transparent pixel shows no colour, so its channels do not matter.
      if (c.alpha() == 0)
        continue;
      EXPECT_EQ(c.red(), c.green());
      EXPECT_EQ(c.green(), c.blue());
    }
  }
}

TEST(ApplicationIcon, HasSevenSizesWithAlpha) {
  // There is no window fixture here, and Qt needs a QGuiApplication before it can make the pixmaps
  // of an icon.
  test::Application();
  const QIcon icon = ApplicationIcon();
  QList<QSize> expected;
  // The sizes are written out instead of taken from ApplicationIconSizes(), so a size lost from
  // that list is noticed. The comparison also depends on their order.
  for (int size : {16, 24, 32, 48, 64, 72, 128})
    expected.append(QSize(size, size));
  EXPECT_EQ(icon.availableSizes(), expected);
  for (int size : ApplicationIconSizes()) {
    const QImage image = ApplicationIconImage(size);
    EXPECT_EQ(image.size(), QSize(size, size));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corners are see-through at " << size;
  }
}

}  // namespace
}  // namespace korvel

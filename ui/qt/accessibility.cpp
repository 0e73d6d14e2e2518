/*
 * Supplies Qt's accessibility layer with interfaces for two widget types. InstallAccessibility
 * registers a factory; when Qt asks about an object, the factory wraps a Panel or a Shape and
 * declines anything else. The wrappers store no caption or colour but read the widget at each
 * query, so answers follow its present state. Character positions are worked out from the panel's
 * font and caption box.
 */
#include "ui/qt/accessibility.h"

#include <QAccessibleWidget>
#include <QFontMetrics>

#include "ui/qt/look.h"
#include "ui/qt/widgets.h"

namespace korvel {
namespace {

// A panel reads as a label whose name and text are its caption.
class PanelAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit PanelAccessible(Panel* panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? panel()->text() : QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast picks the text base explicitly: with two bases its address can differ from that of
    // this object, and void* loses the type.
    if (type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // Read-only text: no selection, no cursor to move.
  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  void scrollToSubstring(int, int) override {}

  // The end offset is exclusive: 2 and 5 give characters 2, 3 and 4.
  QString text(int startOffset, int endOffset) const override {
    return panel()->text().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(panel()->text().size()); }
  // One run spans the whole caption, with no attributes to report.
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
  }
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;

 private:
  // The cast holds because the constructor takes nothing but a Panel.
  Panel* panel() const { return static_cast<Panel*>(widget()); }
  // Where the centred caption starts, in the panel's coordinates.
  QPoint CaptionOrigin(const QFontMetrics& metrics) const;
};

QPoint PanelAccessible::CaptionOrigin(const QFontMetrics& metrics) const {
  const QRect box = panel()->CaptionRect();
  const int width = metrics.horizontalAdvance(panel()->text());
  // QRect::center rounds down, hence the + 1: in a box from 0 to 99 the centre is 49, so a caption
  // 40 wide starts at 49 + 1 - 20 = 30.
  return QPoint(box.center().x() + 1 - width / 2, box.center().y() + 1 - metrics.height() / 2);
}

QRect PanelAccessible::characterRect(int offset) const {
  const QString caption = panel()->text();
  if (offset < 0 || offset >= caption.size())
    return QRect();
  const QFontMetrics metrics(panel()->font());
  const QPoint origin = CaptionOrigin(metrics);
  // The advance of the text before the character gives its left edge.
  const int left = origin.x() + metrics.horizontalAdvance(caption.left(offset));
  const QRect local(left, origin.y(), metrics.horizontalAdvance(caption.at(offset)),
                    metrics.height());
  return QRect(panel()->mapToGlobal(local.topLeft()), local.size());
}

// Finds the first character whose right edge lies beyond the point; height is ignored. With
// characters 10 wide, x = 25 passes edges 10 and 20 and gives offset 2. Left of the caption, past
// its end, or with an empty caption the result is -1.
int PanelAccessible::offsetAtPoint(const QPoint& point) const {
  const QString caption = panel()->text();
  const QFontMetrics metrics(panel()->font());
  const int x = panel()->mapFromGlobal(point).x() - CaptionOrigin(metrics).x();
  for (int offset = 0; offset < caption.size(); ++offset) {
    if (x < metrics.horizontalAdvance(caption.left(offset + 1)))
      return x < 0 ? -1 : offset;
  }
  return -1;
}

// The lamp has no caption; what it says is its colour.
class LampAccessible final : public QAccessibleWidget {
 public:
  explicit LampAccessible(Shape* lamp) : QAccessibleWidget(lamp, QAccessible::Indicator) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return widget()->accessibleName();
      case QAccessible::Description:
        return LampColorName(static_cast<Shape*>(widget())->BrushColor());
      default:
        return QAccessibleWidget::text(t);
    }
  }
};

QAccessibleInterface* CustomControlAccessible(const QString&, QObject* object) {
  if (auto* panel = qobject_cast<Panel*>(object))
    return new PanelAccessible(panel);
  if (auto* lamp = qobject_cast<Shape*>(object))
    return new LampAccessible(lamp);
  // Null tells Qt to look elsewhere for this object's interface.
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  // Removing first keeps a single registration however often this runs.
  QAccessible::removeFactory(CustomControlAccessible);
  QAccessible::installFactory(CustomControlAccessible);
}

// Equality is exact, alpha included, so a near shade gets its hex name.
QString LampColorName(const QColor& color) {
  if (color == ToQColor(Colour::Red))
    return QStringLiteral("red");
  if (color == ToQColor(Colour::Yellow))
    return QStringLiteral("yellow");
  if (color == ToQColor(Colour::White))
    return QStringLiteral("white");
  return color.name();
}

}  // namespace korvel

#include "ui/qt/widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QIconEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

#include "ui/qt/look.h"
#include "ui/qt/pictures.h"

namespace korvel {
namespace {

// One pixel of frame around `rect`: top and left in `topLeft`, bottom and right in
// `bottomRight`. Gives the rectangle inside it.
QRect DrawEdge(QPainter& painter, const QRect& rect, const QColor& topLeft,
               const QColor& bottomRight) {
  painter.setPen(topLeft);
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.topLeft(), rect.bottomLeft());
  painter.setPen(bottomRight);
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  painter.drawLine(rect.topRight(), rect.bottomRight());
  return rect.adjusted(1, 1, -1, -1);
}

QRect DrawBevel(QPainter& painter, const QRect& rect, Bevel bevel, const QPalette& palette) {
  switch (bevel) {
    case Bevel::Raised:
      return DrawEdge(painter, rect, palette.color(QPalette::Light), palette.color(QPalette::Dark));
    case Bevel::Lowered:
      return DrawEdge(painter, rect, palette.color(QPalette::Dark), palette.color(QPalette::Light));
    case Bevel::Space:
      return rect.adjusted(1, 1, -1, -1);
    case Bevel::None:
      break;
  }
  return rect;
}

// A picture as an icon, drawn anew at each scale it is asked for: the style asks at the
// device pixel ratio of what it paints on. The modes a picture has no twin of come from
// the style, as for any icon.
class PictureIconEngine final : public QIconEngine {
 public:
  explicit PictureIconEngine(Picture picture)
      : picture_(picture), size_(PictureImage(picture).size()) {}

  QIconEngine* clone() const override { return new PictureIconEngine(*this); }

  QString key() const override { return QStringLiteral("korvel-picture"); }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return size_.boundedTo(size);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize&, QIcon::Mode mode, QIcon::State, qreal scale) override {
    const bool twin = mode == QIcon::Disabled && HasGreyedTwin(picture_);
    const QPixmap pixmap = Drawn(scale, twin);
    if (mode == QIcon::Normal || twin)
      return pixmap;
    QStyleOption option(0);
    option.palette = QGuiApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device()->devicePixelRatio();
    painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
  }

 private:
  PictureIconEngine(const PictureIconEngine&) = default;

  // The picture or its twin at `scale`; the last one drawn is kept, as a button paints
  // the same one again and again.
  QPixmap Drawn(qreal scale, bool twin) {
    if (drawn_.isNull() || drawnScale_ != scale || drawnTwin_ != twin) {
      drawn_ = QPixmap::fromImage(
          PictureImage(picture_, scale, twin ? PictureLook::Greyed : PictureLook::Normal));
      drawnScale_ = scale;
      drawnTwin_ = twin;
    }
    return drawn_;
  }

  Picture picture_;
  QSize size_;
  QPixmap drawn_;
  qreal drawnScale_ = 0;
  bool drawnTwin_ = false;
};

}  // namespace

Panel::Panel(QWidget* parent, Bevel outer, Bevel inner, int borderWidth)
    : QWidget(parent), outer_(outer), inner_(inner), borderWidth_(borderWidth) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
}

void Panel::setText(const QString& text) {
  if (text == text_)
    return;
  const QString old = text_;
  text_ = text;
  textBounds_.reset();
  update();
  // So a screen reader announces a result or a card as it appears.
  QAccessibleEvent renamed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
  QAccessibleTextUpdateEvent changed(this, 0, old, text_);
  QAccessible::updateAccessibility(&changed);
}

QColor Panel::Color() const {
  return palette().color(QPalette::Window);
}

void Panel::SetColor(const QColor& color) {
  QPalette p = palette();
  SetControlColor(p, QPalette::Window, color);
  setPalette(p);
}

QColor Panel::FontColor() const {
  return palette().color(QPalette::WindowText);
}

void Panel::SetFontColor(const QColor& color) {
  QPalette p = palette();
  SetControlColor(p, QPalette::WindowText, color);
  setPalette(p);
}

QRect Panel::CaptionRect() const {
  int inset = 2 + borderWidth_;  // the sunken border, then the gap
  inset += outer_ == Bevel::None ? 0 : 1;
  inset += inner_ == Bevel::None ? 0 : 1;
  return rect().adjusted(inset, inset, -inset, -inset);
}

const QRect& Panel::TextBounds() const {
  if (!textBounds_) {
    constexpr int kFlags = Qt::AlignCenter | Qt::TextSingleLine;
    const QFontMetrics metrics(font());
    const int overhang = metrics.height();
    textBounds_ = metrics.boundingRect(CaptionRect(), kFlags, text_)
                      .adjusted(-overhang, -overhang, overhang, overhang);
  }
  return *textBounds_;
}

void Panel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange)
    textBounds_.reset();
  QWidget::changeEvent(event);
}

void Panel::resizeEvent(QResizeEvent* event) {
  textBounds_.reset();
  QWidget::resizeEvent(event);
}

void Panel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QPalette& p = palette();
  // The sunken border: a grey and white outer line, a black and face-coloured inner one.
  QRect r = DrawEdge(painter, rect(), p.color(QPalette::Dark), p.color(QPalette::Light));
  r = DrawEdge(painter, r, p.color(QPalette::Shadow), p.color(QPalette::Midlight));
  r = DrawBevel(painter, r, outer_, p);
  r = r.adjusted(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
  DrawBevel(painter, r, inner_, p);
  if (!event->region().intersects(TextBounds()))
    return;
  painter.setPen(p.color(QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(CaptionRect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

BitmapButton::BitmapButton(QWidget* parent) : QPushButton(parent) {
  // Enter clicks the focused button, as everywhere on the original desktop.
  setAutoDefault(true);
}

void BitmapButton::SetPicture(Picture picture) {
  setIcon(QIcon(new PictureIconEngine(picture)));
  setIconSize(PictureImage(picture).size());
}

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::SetBrushColor(const QColor& color) {
  if (color == brush_)
    return;
  brush_ = color;
  update();
  QAccessibleEvent described(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&described);
}

QRect Shape::CircleRect() const {
  const int side = std::min(width(), height());
  return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(brush_);
  painter.drawEllipse(QRectF(CircleRect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace korvel

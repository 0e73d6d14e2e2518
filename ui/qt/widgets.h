// Small stand-ins for the window's control kinds: a bevelled panel, a button with a
// picture and the lamp shape.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/form_controls.h"

namespace korvel {

// A panel: a sunken 2-pixel border, an outer and an inner bevel with an optional gap
// between them, a background colour and a caption centred both ways.
class Panel : public QWidget {
  Q_OBJECT

 public:
  Panel(QWidget* parent, Bevel outer, Bevel inner, int borderWidth);

  QString text() const { return text_; }
  void setText(const QString& text);
  QColor Color() const;
  void SetColor(const QColor& color);
  QColor FontColor() const;
  void SetFontColor(const QColor& color);
  // The rectangle inside border and bevels, where the caption is centred.
  QRect CaptionRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Where the caption's glyphs may fall, with room for their overhang: a paint of only part
  // of the panel (the lamp on it blinking) that misses it need not lay the text out again.
  const QRect& TextBounds() const;

  QString text_;
  mutable std::optional<QRect> textBounds_;
  Bevel outer_;
  Bevel inner_;
  int borderWidth_;
};

// A push button with a picture drawn left of its caption, the pair centred. The picture
// is drawn at the device pixel ratio the button is painted at; one with a greyed twin
// shows it while the button is disabled, the style greys the others.
class BitmapButton : public QPushButton {
  Q_OBJECT

 public:
  explicit BitmapButton(QWidget* parent);
  void SetPicture(Picture picture);
};

// The status lamp: the largest circle that fits the box, filled with the brush
// colour and outlined 1 pixel black.
class Shape : public QWidget {
  Q_OBJECT

 public:
  explicit Shape(QWidget* parent);
  QColor BrushColor() const { return brush_; }
  void SetBrushColor(const QColor& color);
  // The circle's bounding square inside the box.
  QRect CircleRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor brush_{Qt::white};
};

}  // namespace korvel

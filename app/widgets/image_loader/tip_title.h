#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace widgets {

class AssetImage;
class TextView;

// The hover tip of a TipIcon: the text on a dark rounded box with a faint shadow, kept clear of
// the screen's edges.
class TipBubble : public QWidget {
  Q_OBJECT
 public:
  explicit TipBubble(QString text, QWidget* parent = nullptr);

  QString text() const { return text_; }
  // Places the bubble below `anchor` (global), centred on it, inside `screen` less the margins.
  void placeBelow(const QRect& anchor, const QRect& screen);

  QSize sizeHint() const override;
  // The bubble without the room its shadow takes.
  QRect boxRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int shadowReach() const;

  QString text_;
};

// The small tip picture of a settings title; hovering it shows the tip.
class TipIcon : public QWidget {
  Q_OBJECT
 public:
  explicit TipIcon(QString tip, QWidget* parent = nullptr);
  ~TipIcon() override;

  QString tip() const { return tip_; }
  void showTip();
  void hideTip();
  // The bubble on show; null while none is.
  TipBubble* bubble() const { return bubble_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString tip_;
  QPointer<TipBubble> bubble_;
};

// The label above a settings field: the title, a gap, and the tip icon whose hover shows `tip`.
class TipTitle : public QWidget {
  Q_OBJECT
 public:
  TipTitle(const QString& title, const QString& tip, QWidget* parent = nullptr);

  TextView* title() const { return title_; }
  TipIcon* icon() const { return icon_; }

 private:
  TextView* title_;
  TipIcon* icon_;
};

TipTitle* tipTitle(const QString& title, const QString& tip);

}  // namespace widgets

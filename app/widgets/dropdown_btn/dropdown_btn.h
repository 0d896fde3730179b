#pragma once

#include <functional>

#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include "app/widgets/fonts/font_style.h"

namespace widgets {

class DropdownMenu;

// The compact string picker of the settings panels: shows the caller's value (also one that is
// not among the items) with an arrow, and opens a menu of the items below it. The caller keeps the
// value: a pick is only reported, and the caller sets the new value.
class DropdownBtn : public QWidget {
  Q_OBJECT
  // Read by tools that drive the window from outside: the value the button shows.
  Q_PROPERTY(QString value READ value)

 public:
  using OnChanged = std::function<void(const QString&)>;

  // Width, height and the menu's height limit come from the caller already scaled.
  DropdownBtn(QStringList items, double width, double height, double menuMaxHeight, OnChanged onChanged, QString value,
              QWidget* parent = nullptr);
  ~DropdownBtn() override;

  QString value() const { return value_; }
  void setValue(const QString& value);
  const QStringList& items() const { return items_; }
  void setItems(const QStringList& items);
  double menuMaxHeight() const { return menuMaxHeight_; }

  // True while the menu is closed: the arrow points down.
  bool arrowDown() const { return arrowDown_; }

  void showMenu();
  void hideMenu();
  // The open menu; null while it is closed.
  DropdownMenu* menu() const { return menu_; }

  static TextStyle textStyle();

 signals:
  void arrowDownChanged(bool arrowDown);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setArrowDown(bool arrowDown);
  void onPicked(const QString& item);

  QStringList items_;
  double menuMaxHeight_;
  OnChanged onChanged_;
  QString value_;
  bool arrowDown_ = true;
  QPointer<DropdownMenu> menu_;
};

// One row of the menu: the item's text, highlighted while hovered or pressed.
class DropdownMenuRow : public QWidget {
  Q_OBJECT
 public:
  DropdownMenuRow(QString text, std::function<void()> onTap, QWidget* parent = nullptr);

  QString text() const { return text_; }
  bool isHighlighted() const { return hovered_ || pressed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString text_;
  std::function<void()> onTap_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// The floating menu of a DropdownBtn: a dark rounded box raised by a soft shadow, at most the
// height limit tall, scrolling beyond it. It closes on a pick, on Escape and on a press outside.
class DropdownMenu : public QWidget {
  Q_OBJECT
 public:
  DropdownMenu(const QStringList& items, int width, double maxHeight, std::function<void(const QString&)> onPick,
               QWidget* parent = nullptr);

  QList<DropdownMenuRow*> rows() const;
  QScrollArea* scrollArea() const { return scrollArea_; }
  // The box without the room its shadow takes.
  QRect boxRect() const { return box_; }
  int shadowReach() const { return reach_; }

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int reach_;
  // Whether the window's transparent pixels show the screen beneath it; else `backdrop_` stands in.
  bool isTranslucent_;
  QPixmap backdrop_;
  QRect box_;
  QScrollArea* scrollArea_;
};

}  // namespace widgets
